/*
 * Builds a gateway in the running state for dialog tests and the byte images their requests are
 * compared with. The site writes its configuration files, has a moderator read them, attaches the
 * status bars and publishes the moderator through the global pointer; its destructor undoes this
 * in reverse. Dialog requests then land in the engine simulator's journal, from which
 * SentEnvelopes takes the raw buffers. ExpectedEnvelope builds the matching bytes by hand, so the
 * product's own packing code is not used to check itself.
 */
#include "tests/ui/dialogs/OperatorRequestTestSite.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <cstring>
#include <fstream>

#include "core/CFIXStatusBarManager.h"
#include "core/GatewayState.h"
#include "engine/EngineMessages.h"
#include "engine/EngineRequests.h"
#include "foundation/BoundedText.h"
#include "tests/support/TestSite.h"

namespace {

void WriteSiteFiles() {
  WriteStartupConfig();
  WriteFile("DatabaseConfig.xml",
            "<?xml version=\"1.0\"?>\n<Gateway><ArrayOfApplication><Application>\n"
            "<AppMapperDescriptor DSNVX=\"gw\" DSNOMS=\"oms\" SERVER=\"db\" DATABASE=\"Gw\" "
            "UID=\"gwuser\" PWD=\"gwpass12\" OMSSERVER=\"db\" OMSDATABASE=\"Oms\" "
            "OMSUID=\"omsuser\" OMSPWD=\"omspass1\" IsBackendDownload=\"YES\"/>\n"
            "<AppDriver Name=\"Broadcast\"><AppDriverConfig>\n"
            "<Item name=\"IP\" data=\"239.1.1.1\"/><Item name=\"TCPIP\" data=\"10.1.2.3\"/>\n"
            "<Item name=\"Port\" data=\"9100\"/><Item name=\"TCPPort\" data=\"9101\"/>\n"
            "<Item name=\"Type\" data=\"Server\"/></AppDriverConfig></AppDriver>\n"
            "<AppDriver Name=\"NewsBroadcast\"><AppDriverConfig>\n"
            "<Item name=\"IP\" data=\"239.1.1.2\"/><Item name=\"TCPIP\" data=\"172.16.0.6\"/>\n"
            "<Item name=\"Port\" data=\"9200\"/><Item name=\"TCPPort\" data=\"9201\"/>\n"
            "<Item name=\"Type\" data=\"News\"/></AppDriverConfig></AppDriver>\n"
            "<AppDriver Name=\"ClientSocket\"><AppDriverConfig>\n"
            "<Item name=\"IP\" data=\"10.2.2.2\"/><Item name=\"Port\" data=\"8080\"/>\n"
            "<Item name=\"InteractivePort2\" data=\"8443\"/>\n"
            "<Item name=\"Type\" data=\"Client\"/></AppDriverConfig></AppDriver>\n"
            "<AppDriver Name=\"ServerSocket\" TerminalId=\"FIXGW01\"><AppDriverConfig>\n"
            "<Item name=\"IP\" data=\"10.1.1.1\"/><Item name=\"Port\" data=\"7000\"/>\n"
            "<Item name=\"Password\" data=\"ServerPwd1\"/>\n"
            "<Item name=\"NewPassword\" data=\"NextServerPwd\"/>\n"
            "<Item name=\"Type\" data=\"Server\"/></AppDriverConfig></AppDriver>\n"
            "</Application></ArrayOfApplication></Gateway>\n");
  WriteFile("ApplicationConfig.xml",
            "<?xml version=\"1.0\"?>\n<Hovanta><OMS><ClientMessages>\n"
            "<Message Name=\"GatewayBasicConfig\">\n"
            "<Field Name=\"QueryTimeOutSec\" DefaultValue=\"5\"/>\n"
            "<Field Name=\"VX-OMSLog\" DefaultValue=\"1\"/>\n"
            "<Field Name=\"VX-TARVENLog\" DefaultValue=\"0\"/>\n"
            "<Field Name=\"VX-LOGINLOGOFFLog\" DefaultValue=\"1\"/>\n"
            "<Field Name=\"BCastEnable\" DefaultValue=\"1\"/>\n"
            "<Field Name=\"ErrorLogDrainer\" DefaultValue=\"1\"/>\n"
            "<Field Name=\"ErrorLogDrainerFileSize\" DefaultValue=\"50\"/>\n"
            "<Field Name=\"TenentId\" DefaultValue=\"tenant-0001\"/>\n"
            "<Field Name=\"ManagerInstanceID\" DefaultValue=\"manager-A\"/>\n"
            "</Message></ClientMessages></OMS></Hovanta>\n");
}

}  // namespace

void ServePending() {
  QCoreApplication::processEvents();
  // processEvents() alone doesn't carry out deleteLater() requests made at this level, so they are
  // sent explicitly; a null receiver means for all objects.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

OperatorRequestSite::OperatorRequestSite() {
  // The simulator is a state shared by all tests, so it is reset before the moderator is made.
  EngineSimulator::Reset();
  WriteSiteFiles();
  moderator_ = std::make_unique<CFIXModerator>();
  if (moderator_->FetchDBInformationFromXML() == STATUS_FAILED) {
    // ADD_FAILURE marks the test as failed but lets the constructor finish, since a fatal gtest
    // assertion can't be used in a constructor.
    ADD_FAILURE() << "the site's configuration was not read";
  }
  window_.setCentralWidget(new QWidget);  // owned by the window
  // The windows are handed over before the framework is created, which needs them to make its
  // bars.
  moderator_->GetStatusBarManager()->SetStatusBarWindows(&windows_);
  if (moderator_->CreateStatusBarFramework() == STATUS_FAILED) {
    ADD_FAILURE() << "the status bars were not made";
  }
  moderator_->SetGatewayState(GATEWAY_STATE_RUNNING);
  // Published last, so that code reading the global finds a moderator that is configured and
  // running.
  m_pcFIXModerator.store(moderator_.get());
  // Drops any calls made during the setup, so a test sees only its own.
  EngineSimulator::ClearJournal();
}

// The global is cleared before the moderator is destroyed, so it never points at a dead object.
// The window and status bars are members and go only after this body, so they outlive the
// moderator.
OperatorRequestSite::~OperatorRequestSite() {
  m_pcFIXModerator.store(nullptr);
  moderator_.reset();
  EngineSimulator::Reset();
}

std::vector<std::string> OperatorRequestSite::Boxes() {
  // Posted boxes wait in the event queue, so without this the list would lack the latest ones.
  ServePending();
  return presenter_.shown;
}

void OperatorRequestSite::SetLink(int component, bool up) {
  // The image number carries the state: 1 for up, 2 for down.
  moderator_->SetComponentImage(&component, up ? 1 : 2);
}

void OperatorRequestSite::StoreServer(std::uint16_t code, std::string_view address,
                                      std::uint32_t tcpPort, std::uint32_t udpPort) {
  BroadcastReconnectRequest request;
  request.code = code;
  CopyBoundedText(request.address, address);
  request.tcpPort = tcpPort;
  request.udpPort = udpPort;
  // In the idle state the request only updates the record. The running state is restored right
  // after, because the dialogs' later requests have to reach the engine.
  moderator_->SetGatewayState(GATEWAY_STATE_IDLE);
  moderator_->SendBroadcastReconnectRequest(&request);
  moderator_->SetGatewayState(GATEWAY_STATE_RUNNING);
}

// Starts as 5197 zero bytes, so a test names only the fields that are set. Numbers are stored low
// byte first: 10129 becomes 145, 39, and a payload length of 187 becomes 187, 0, 0, 0 at byte 32.
ExpectedEnvelope::ExpectedEnvelope(std::uint32_t payloadLength) : bytes_(5197, 0) {
  bytes_[0] = 10129 & 0xFF;
  bytes_[1] = 10129 >> 8;
  for (int byte = 0; byte < 4; ++byte) {
    bytes_[32 + static_cast<std::size_t>(byte)] =
        static_cast<unsigned char>(payloadLength >> (8 * byte));
  }
}

ExpectedEnvelope& ExpectedEnvelope::U8(std::size_t payloadOffset, std::uint8_t value) {
  // at() throws if the offset lies past the envelope; the last valid payload offset is 5196 - 36 =
  // 5160. The other setters write through here and share this check.
  bytes_.at(36 + payloadOffset) = value;
  return *this;
}

// Low byte first: 10131 at payload 7 puts 147 in byte 43 and 39 in byte 44.
ExpectedEnvelope& ExpectedEnvelope::U16(std::size_t payloadOffset, std::uint16_t value) {
  U8(payloadOffset, static_cast<std::uint8_t>(value));
  return U8(payloadOffset + 1, static_cast<std::uint8_t>(value >> 8));
}

ExpectedEnvelope& ExpectedEnvelope::U32(std::size_t payloadOffset, std::uint32_t value) {
  for (std::size_t byte = 0; byte < 4; ++byte) {
    U8(payloadOffset + byte, static_cast<std::uint8_t>(value >> (8 * byte)));
  }
  return *this;
}

// Writes the characters without a terminator or padding; the zero fill supplies both. The text
// isn't cut to a field width, so the caller passes it as it should arrive.
ExpectedEnvelope& ExpectedEnvelope::Text(std::size_t payloadOffset, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    U8(payloadOffset + at, static_cast<std::uint8_t>(text[at]));
  }
  return *this;
}

// Only the send calls are picked out, so other engine calls, such as reading the delay, don't
// affect the counts in the tests.
std::vector<std::vector<unsigned char>> SentEnvelopes() {
  std::vector<std::vector<unsigned char>> sent;
  for (const EngineCall& call :
       EngineSimulator::Calls(EngineFunction::SendMessageToEngineFromGateway)) {
    sent.push_back(call.buffer);
  }
  return sent;
}
