/*
 * Forwards the control calls to the one PelgraneEngine, which holds the state; the only data kept
 * here is the table of function names. Dealer, session-mode, link and engine-stopped events all
 * become a DealerEvent, which MakeInfoMessage turns into a record that ReportInformation posts to
 * the engine. The raw variants skip that building and pass on the caller's bytes and size. Journal
 * look-ups filter what the engine returns at that moment, so two look-ups in a row may see
 * different calls. Reset ends a playing script before it clears the engine.
 */
#include "engine/EngineSimulator.h"

#include <array>

#include "engine/EngineRequests.h"
#include "engine/EngineScript.h"
#include "engine/PelgraneEngine.h"
#include "foundation/BoundedText.h"

namespace {

// In the order of EngineFunction.
constexpr std::array<std::string_view, ENGINE_FUNCTION_COUNT> kFunctionNames = {
    "InitializeFixEngineErrorLoggerThread",
    "SetLogGenerateConfig",
    "GetLogGenerateConfig",
    "SetBCASTLOGConfig",
    "SetVXBcastEnable",
    "SetIsNewPassEncryptKey",
    "SetLocalIPAddrToEngineDLL",
    "SetErrorCallbackFunction",
    "SetInformationCallbackFunction",
    "SetVerInformationCallbackFunction",
    "SetNonTransRecoveryInformationCallbackFunction",
    "FetchNonTransRecoverySysConfigurationDLL",
    "InitialiseFIXEngine",
    "StartTransRecoveryManuallyDLL",
    "StartNonTransRecoveryManuallyDLL",
    "StartFIXEngineDLL",
    "StopFIXEngine",
    "SendMessageToEngineFromGateway",
    "GetDealerwiseSequenceNumbers",
    "CleanSequenceNumberList",
    "GetDealerwiseThrottlingConfiguration",
    "CleanThrottlingConfiguration",
    "GetBCastDelayTimeInterval",
};
// Checks the count against the last enumerator, but not the table's order or completeness. A new
// function needs its name at the same position in the table: a name left out would shift the later
// ones and leave an empty one at the end, and it would still compile.
static_assert(static_cast<int>(EngineFunction::GetBCastDelayTimeInterval) + 1 ==
              ENGINE_FUNCTION_COUNT);

PelgraneEngine& Engine() { return PelgraneEngine::Instance(); }

// The callback's buffer covers at least a whole InfoMessage, whatever size it names.
void PostInformationBytes(const void* data, std::size_t length, int size) {
  // length is how many bytes data really has, while size is only what the callback is told; the
  // two may differ on purpose.
  Engine().PostInformation(data, length, size);
}

}  // namespace

std::uint16_t EngineCall::RequestCode() const {
  // The payload starts at byte 36 of the envelope, so the code sits at bytes 43 and 44 and the
  // buffer needs at least 45 bytes; a shorter one gives 0. The copy by memcpy is needed because 43
  // is not an aligned address for a 16-bit read.
  const std::size_t at = offsetof(EngineMessage, payload) + ENGINE_REQUEST_CODE_OFFSET;
  std::uint16_t code = 0;
  if (buffer.size() >= at + sizeof code) std::memcpy(&code, buffer.data() + at, sizeof code);
  return code;
}

namespace EngineSimulator {

bool SetResult(EngineFunction function, StatusWord result) {
  return Engine().SetResult(function, result);
}

bool SetResult(std::string_view functionName, StatusWord result) {
  const std::optional<EngineFunction> function = FunctionFromName(functionName);
  // An unknown name gives false without reaching the engine.
  return function && Engine().SetResult(*function, result);
}

StatusWord Result(EngineFunction function) { return Engine().Result(function); }

bool SetCallDelay(EngineFunction function, std::chrono::milliseconds delay) {
  return Engine().SetCallDelay(function, delay);
}

std::string_view FunctionName(EngineFunction function) {
  const int index = static_cast<int>(function);
  // Guards against a number cast to the enumeration from outside its range, which would index past
  // the table.
  if (index < 0 || index >= ENGINE_FUNCTION_COUNT) return {};
  return kFunctionNames[index];
}

// The match is exact, upper and lower case included. The position found is the enumerator's value,
// which is why the table must keep the enumeration's order.
std::optional<EngineFunction> FunctionFromName(std::string_view name) {
  for (int i = 0; i < ENGINE_FUNCTION_COUNT; ++i) {
    if (kFunctionNames[i] == name) return static_cast<EngineFunction>(i);
  }
  return std::nullopt;
}

std::vector<EngineCall> Journal() { return Engine().Journal(); }

std::vector<EngineCall> Calls(EngineFunction function) {
  std::vector<EngineCall> calls;
  for (EngineCall& call : Engine().Journal()) {
    // Moving the calls out is right only while Engine().Journal() returns a copy of its own; the
    // journal itself must not be emptied by a look-up.
    if (call.function == function) calls.push_back(std::move(call));
  }
  return calls;
}

std::optional<EngineCall> LastCall(EngineFunction function) {
  std::vector<EngineCall> calls = Calls(function);
  if (calls.empty()) return std::nullopt;
  // The journal runs oldest first and Calls keeps that order, so the last element is the latest
  // call.
  return std::move(calls.back());
}

std::size_t CallCount(EngineFunction function) { return Calls(function).size(); }

std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  for (const EngineCall& call : Engine().Journal()) names.push_back(call.name);
  return names;
}

void ClearJournal() { Engine().ClearJournal(); }

EngineSettings Settings() { return Engine().Settings(); }
EngineRunState RunState() { return Engine().Settings().state; }
bool HasCallback(EngineCallbackKind kind) { return Engine().HasCallback(kind); }
void SetBroadcastDelay(std::int32_t delayMilliseconds) {
  Engine().SetBroadcastDelay(delayMilliseconds);
}

// The dealer id goes on as given, with no length check here; the script parser applies its limit
// of 5 characters itself.
void SetSequenceNumbers(std::string_view dealerId, std::uint32_t incoming,
                        std::uint32_t outgoing) {
  Engine().SetSequenceNumbers(dealerId, incoming, outgoing);
}
std::optional<DealerSequenceNumberInfo> SequenceNumbers(std::string_view dealerId) {
  return Engine().SequenceNumbers(dealerId);
}
void SetThrottlingThreshold(std::string_view dealerId, std::int32_t threshold) {
  Engine().SetThrottlingThreshold(dealerId, threshold);
}
std::optional<std::int32_t> ThrottlingThreshold(std::string_view dealerId) {
  return Engine().ThrottlingThreshold(dealerId);
}
bool IsSequenceNumberListHandedOut() { return Engine().IsSequenceNumberListHandedOut(); }
bool IsThrottlingTableHandedOut() { return Engine().IsThrottlingTableHandedOut(); }

InfoMessage MakeInfoMessage(const DealerEvent& event) {
  InfoMessage message;
  // The type is signed and the header's code unsigned: 12345 stays 12345, but a negative type
  // would wrap, -1 becoming 65535.
  message.header.code = static_cast<std::uint16_t>(event.type);
  message.header.eventTime = event.time;
  UIConnectionStatus& connection = message.connection;
  connection.time = event.time;
  CopyBoundedText(connection.dealerId, event.dealerId);
  CopyBoundedText(connection.groupId, event.groupId);
  CopyBoundedText(connection.dealerKey, event.dealerKey);
  connection.status = event.status;
  CopyBoundedText(connection.address, event.address);
  connection.flag = event.flag;
  connection.newsMISFlag = event.newsMISFlag;
  CopyBoundedText(connection.sessionId, event.sessionId);
  return message;
}

void ReportDealerEvent(const DealerEvent& event) { ReportInformation(MakeInfoMessage(event)); }

// The event is taken by value, so replacing its flag leaves the caller's event as it was.
void ReportSessionMode(bool on, DealerEvent event) {
  event.flag = on ? INFO_SESSION_MODE_ON : INFO_SESSION_MODE_OFF;
  ReportDealerEvent(event);
}

void ReportLinkEvent(EngineLink link, std::uint32_t status) {
  DealerEvent event;
  // The enumerators of EngineLink are the event codes themselves, so the cast is the whole
  // mapping: Oms gives 12345 and Broadcast gives 2. The dealer's texts stay empty and the time 0.
  event.type = static_cast<std::int16_t>(link);
  event.status = status;
  ReportDealerEvent(event);
}

void ReportEngineStopped() {
  DealerEvent event;
  event.type = INFO_TYPE_FIX_ENGINE_STOPPED;
  // Set explicitly because a new DealerEvent starts as logged in.
  event.status = CONNECTION_STATUS_NONE;
  ReportDealerEvent(event);
}

void ReportInformation(const InfoMessage& message, int size) {
  PostInformationBytes(&message, sizeof message, size);
}

void ReportRawInformation(std::vector<unsigned char> bytes, int size) {
  // The vector ends with this call while the event is only queued, so PostInformation has to take
  // its copy before it returns.
  PostInformationBytes(bytes.data(), bytes.size(), size);
}

// The status type is not checked here, so a test can also send one outside the 1 to 3 that are
// shown.
void ReportError(std::int16_t statusType, std::string_view text) {
  RenderInfoInGUIMsg message;
  message.statusType = statusType;
  CopyBoundedText(message.text, text);
  Engine().PostError(message, static_cast<int>(sizeof message));
}

void ReportRawError(const RenderInfoInGUIMsg& message, int size) {
  Engine().PostError(message, size);
}

void ReportVersion(std::string_view version) { Engine().PostVersion(std::string(version)); }

void ReportRecoveryCode(short code) { Engine().PostRecovery(code); }

bool WaitUntilDelivered(std::chrono::milliseconds timeout) {
  return Engine().WaitUntilDelivered(timeout);
}

void KeepDeliveries(bool keep) { Engine().KeepDeliveries(keep); }

std::vector<EngineDelivery> Deliveries() { return Engine().Deliveries(); }

std::thread::id EventThreadId() { return Engine().EventThreadId(); }

void Reset() {
  // This holds back only the script; reports from other threads can still arrive between the two
  // calls.
  EngineScript::StopPlaying();  // before the reset: a playing script would report into it
  Engine().Reset();
}

}  // namespace EngineSimulator
