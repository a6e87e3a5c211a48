// The records shared with the engine: sizes and offsets are checked at compile time
// in their headers; here a few fields are written and found at their bytes, and the
// constructors leave the values the engine expects.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/DealerRecords.h"
#include "engine/EngineConfiguration.h"
#include "engine/EngineMessages.h"
#include "engine/EngineRequests.h"
#include "engine/UIConnectionStatus.h"

namespace {

template <class Record>
std::vector<unsigned char> BytesOf(const Record& record) {
  // The vector takes the size of the whole record, so an index into it is the field's offset in
  // the record. Copying bytes also avoids forming references to fields that may lie at odd
  // addresses.
  std::vector<unsigned char> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

std::uint32_t U32At(const std::vector<unsigned char>& bytes, std::size_t at) {
  // The bytes are promoted to signed int before shifting, so the top one is widened to unsigned
  // first: 0xA0 shifted by 24 would not fit an int. Bytes D0 C0 B0 A0 give 0xA0B0C0D0. The caller
  // must keep at + 3 inside the vector.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t U16At(const std::vector<unsigned char>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

TEST(EngineRecords, FieldsSitAtTheirBytesLittleEndian) {
  InfoMessage info;
  info.header.code = INFO_TYPE_OMS_CONNECT;
  // All four bytes differ, so a wrong byte order or an offset that is off by one cannot give the
  // expected value by chance.
  info.header.eventTime = 0x11223344;
  info.connection.status = 0x01020304;
  info.connection.flag = INFO_SESSION_MODE_ON;
  info.connection.newsMISFlag = 7;
  const auto infoBytes = BytesOf(info);
  EXPECT_EQ(U16At(infoBytes, 0), 12345);
  EXPECT_EQ(U32At(infoBytes, 2), 0x11223344u);
  EXPECT_EQ(U32At(infoBytes, 74), 0x01020304u);
  EXPECT_EQ(U32At(infoBytes, 111), 999u);
  EXPECT_EQ(U32At(infoBytes, 115), 7u);

  BroadcastReconnectRequest reconnect;
  reconnect.code = ENGINE_MSG_NEWS_BCAST_RECONNECT;
  reconnect.tcpPort = 9001;
  reconnect.udpPort = 9002;
  reconnect.action = BCAST_ACTION_DISCONNECT;
  const auto reconnectBytes = BytesOf(reconnect);
  EXPECT_EQ(U16At(reconnectBytes, 7), 10138);
  EXPECT_EQ(U32At(reconnectBytes, 59), 9001u);
  EXPECT_EQ(U32At(reconnectBytes, 63), 9002u);
  EXPECT_EQ(reconnectBytes[67], 1);

  ThrottlingUpdateRecord update;
  update.threshold = 4096;
  update.action = THROTTLING_ACTION_DELETE;
  const auto updateBytes = BytesOf(update);
  EXPECT_EQ(U16At(updateBytes, 7), 10128);
  EXPECT_EQ(U32At(updateBytes, 32), 4096u);
  EXPECT_EQ(updateBytes[36], 'D');

  EngineConfiguration configuration;
  configuration.localTime = 0xA0B0C0D0;
  configuration.newsQueueFlag = 1;
  configuration.gatewayDatabase.server[0] = 'S';
  const auto configurationBytes = BytesOf(configuration);
  EXPECT_EQ(U32At(configurationBytes, 5156), 0xA0B0C0D0u);
  EXPECT_EQ(U16At(configurationBytes, 5160), 1);
  EXPECT_EQ(configurationBytes[260 + 227], 'S');

  DealerThrottlingInfo throttling;
  throttling.threshold = 500;
  EXPECT_EQ(U32At(BytesOf(throttling), 6), 500u);
}

TEST(EngineRecords, ConstructorsLeaveTheEngineDefaults) {
  const InfoMessage info;
  // The unary plus makes a plain copy of the field; the macro takes its arguments by reference,
  // which a packed field does not allow.
  EXPECT_EQ(+info.header.code, 0);
  EXPECT_EQ(+info.connection.flag, 1u);  // the only non-zero byte group
  auto bytes = BytesOf(info);
  // Byte 111 is the low byte of the flag, which starts as 1. Once it is cleared, the loop can
  // demand zero of the whole record.
  bytes[111] = 0;
  for (unsigned char byte : bytes) ASSERT_EQ(byte, 0);

  const EngineMessage message;
  const auto messageBytes = BytesOf(message);
  EXPECT_EQ(U16At(messageBytes, 0), ENGINE_MSG_ENVELOPE);
  // The loop starts at 2 because bytes 0 and 1 hold the envelope's code.
  for (std::size_t i = 2; i < messageBytes.size(); ++i) ASSERT_EQ(messageBytes[i], 0) << i;

  EXPECT_EQ(+DisconnectClientRequest().code, ENGINE_MSG_DISCONNECT_CLIENT);
  EXPECT_EQ(+BroadcastDelayRequest().code, ENGINE_MSG_BCAST_DELAY);
}

TEST(EngineRecords, AnEnvelopeTakesAPayloadThatFitsAndRefusesOneThatDoesNot) {
  EngineMessage message;
  BroadcastDelayRequest delay;
  delay.delayText[0] = '5';
  ASSERT_TRUE(message.SetPayload(&delay, sizeof delay));
  EXPECT_EQ(+message.payloadLength, 187u);
  // The payload holds char, so the low byte of the code is cast to char as well; otherwise a value
  // above 127 could compare unequal where char is signed.
  EXPECT_EQ(message.payload[7 + 0], static_cast<char>(ENGINE_MSG_BCAST_DELAY & 0xFF));
  EXPECT_EQ(message.payload[26], '5');

  // One byte more than the payload holds is the smallest length that must be refused. The length
  // of 187 from the accepted payload has to survive the refusal.
  std::vector<char> tooLong(sizeof message.payload + 1, 'x');
  EXPECT_FALSE(message.SetPayload(tooLong.data(), static_cast<std::uint32_t>(tooLong.size())));
  EXPECT_EQ(+message.payloadLength, 187u);
}

}  // namespace
