// The exported engine interface: each function journals itself in the one engine
// instance and answers what the control surface set. Nothing may throw across the
// C boundary, so an exception answers STATUS_FAILED.
#include "engine/Pelgrane.h"

#include <cstring>
#include <optional>
#include <string>

#include "engine/EngineConfiguration.h"
#include "engine/EngineMessages.h"
#include "engine/EngineScript.h"
#include "engine/PelgraneEngine.h"

namespace {

// Long enough for any text the gateway hands over; a text is never read past it.
constexpr std::size_t kLongestText = 256;

// Keeps a null pointer (nullopt) apart from an empty text (""), so the engine can tell "not given"
// from "given as nothing". strnlen stops at `longest`, so a 16-byte field with no closing zero
// gives 16 characters and no read beyond them.
std::optional<std::string> Text(const char* text, std::size_t longest = kLongestText) {
  if (text == nullptr) return std::nullopt;
  return std::string(text, strnlen(text, longest));
}

// The body is a lambda that also makes the Engine() call, so a failure while the instance is being
// built is caught here too. The caller cannot tell this STATUS_FAILED from one chosen with
// SetResult, except that the journal may lack the call.
template <class Body>
StatusWord Guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return STATUS_FAILED;
  }
}

// These functions have no status to return, so an exception ends here and the caller learns
// nothing of it.
template <class Body>
void GuardedVoid(Body body) {
  try {
    body();
  } catch (...) {
  }
}

PelgraneEngine& Engine() { return PelgraneEngine::Instance(); }

}  // namespace

extern "C" {

StatusWord InitializeFixEngineErrorLoggerThread() {
  return Guarded(
      [] { return Engine().Call(EngineFunction::InitializeFixEngineErrorLoggerThread, EngineCall{}); });
}

StatusWord SetLogGenerateConfig(int omsLog, int tarvenLog, int loginLogoffLog, int requestLog,
                                int responseLog, int drainerLog, int32_t logSizeMB,
                                const char* tenantId, const char* managerInstanceId) {
  return Guarded([&] {
    EngineCall call;
    // The order is a contract: PelgraneEngine::SetLogGenerateConfig reads these by index, 0 to 6,
    // and stores them when there are exactly seven.
    call.numbers = {omsLog, tarvenLog, loginLogoffLog, requestLog, responseLog, drainerLog, logSizeMB};
    call.texts = {Text(tenantId), Text(managerInstanceId)};
    // The raw pointers go along to show which texts were null; the copies in call.texts supply the
    // values.
    return Engine().SetLogGenerateConfig(std::move(call), tenantId, managerInstanceId);
  });
}

StatusWord GetLogGenerateConfig(int& omsLog, int& tarvenLog, int& loginLogoffLog,
                                int& requestLog, int& responseLog, int& drainerLog,
                                int32_t& logSizeMB) {
  return Guarded([&] {
    // Starts from the caller's own values: when the engine answers failure it leaves the array
    // alone, and the copies below write back what was there before.
    int switches[6] = {omsLog, tarvenLog, loginLogoffLog, requestLog, responseLog, drainerLog};
    const StatusWord result = Engine().GetLogGenerateConfig(switches, logSizeMB);
    omsLog = switches[0];
    tarvenLog = switches[1];
    loginLogoffLog = switches[2];
    requestLog = switches[3];
    responseLog = switches[4];
    drainerLog = switches[5];
    return result;
  });
}

StatusWord SetBCASTLOGConfig(int enabled, const char* userId, int32_t marketSegmentId,
                             int32_t token) {
  return Guarded([&] {
    EngineCall call;
    // Read by position in the engine: 0 is the switch, 1 the market segment, 2 the token.
    call.numbers = {enabled, marketSegmentId, token};
    call.texts = {Text(userId, 16)};  // a 16-byte field, not always terminated
    return Engine().SetBCASTLOGConfig(std::move(call));
  });
}

void SetVXBcastEnable(int enable) {
  GuardedVoid([&] { Engine().SetSwitch(EngineFunction::SetVXBcastEnable, enable); });
}

void SetIsNewPassEncryptKey(int isNewPassEncryptKey) {
  GuardedVoid(
      [&] { Engine().SetSwitch(EngineFunction::SetIsNewPassEncryptKey, isNewPassEncryptKey); });
}

void SetLocalIPAddrToEngineDLL(const char* address) {
  GuardedVoid([&] {
    EngineCall call;
    // A dotted IPv4 address needs at most 15 characters, so the limit of 32 cuts none.
    call.texts = {Text(address, 32)};
    Engine().SetLocalAddress(std::move(call));
  });
}

StatusWord SetErrorCallbackFunction(PelgraneErrorCallback callback) {
  // The callback's pointer type picks the Register overload, and with it the slot and the
  // journalled function; the four aliases must therefore stay distinct types.
  return Guarded([&] { return Engine().Register(callback); });
}

StatusWord SetInformationCallbackFunction(PelgraneInformationCallback callback) {
  return Guarded([&] { return Engine().Register(callback); });
}

StatusWord SetVerInformationCallbackFunction(PelgraneVersionCallback callback) {
  return Guarded([&] { return Engine().Register(callback); });
}

StatusWord SetNonTransRecoveryInformationCallbackFunction(PelgraneRecoveryCallback callback) {
  return Guarded([&] { return Engine().Register(callback); });
}

StatusWord FetchNonTransRecoverySysConfigurationDLL(const char* record, int32_t length) {
  return Guarded([&] {
    // The expected size travels beside the caller's length; RecordCall refuses the record unless
    // the two are equal.
    return Engine().RecordCall(EngineFunction::FetchNonTransRecoverySysConfigurationDLL, record,
                               length, sizeof(EngineConfiguration));
  });
}

StatusWord InitialiseFIXEngine(const char* record, int32_t length) {
  return Guarded([&] {
    // Of the four calls that take a configuration, this one also moves the engine from Idle to
    // Initialised.
    return Engine().RecordCall(EngineFunction::InitialiseFIXEngine, record, length,
                               sizeof(EngineConfiguration));
  });
}

StatusWord StartTransRecoveryManuallyDLL(const char* record, int32_t length) {
  return Guarded([&] {
    return Engine().RecordCall(EngineFunction::StartTransRecoveryManuallyDLL, record, length,
                               sizeof(EngineConfiguration));
  });
}

StatusWord StartNonTransRecoveryManuallyDLL(const char* record, int32_t length) {
  return Guarded([&] {
    return Engine().RecordCall(EngineFunction::StartNonTransRecoveryManuallyDLL, record, length,
                               sizeof(EngineConfiguration));
  });
}

StatusWord StartFIXEngineDLL() {
  return Guarded([] {
    const StatusWord result = Engine().StartEngine();
    // Runs after StartEngine has returned and so let go of the engine's mutex, and not at all when
    // the start was refused.
    if (Succeeded(result)) EngineScript::PlayFromEnvironment();
    return result;
  });
}

StatusWord StopFIXEngine() {
  return Guarded([] {
    // The reverse of the start: playing is stopped first, whatever StopEngine then answers.
    EngineScript::StopPlaying();
    return Engine().StopEngine();
  });
}

StatusWord SendMessageToEngineFromGateway(const char* message, int32_t length) {
  return Guarded([&] {
    // Besides being journalled, an accepted message can change the broadcast delay or a dealer's
    // throttling threshold.
    return Engine().RecordCall(EngineFunction::SendMessageToEngineFromGateway, message, length,
                               sizeof(EngineMessage));
  });
}

StatusWord GetDealerwiseSequenceNumbers(CThreadSafePtrList*& list) {
  // A refused call leaves null in `list`, not the pointer from an earlier call.
  return Guarded([&] { return Engine().GetSequenceNumbers(list); });
}

StatusWord CleanSequenceNumberList() {
  return Guarded([] { return Engine().CleanSequenceNumbers(); });
}

StatusWord GetDealerwiseThrottlingConfiguration(CThreadSafeHash*& hash, int32_t& count) {
  // A refused call sets `hash` to null and `count` to 0.
  return Guarded([&] { return Engine().GetThrottling(hash, count); });
}

StatusWord CleanThrottlingConfiguration() {
  return Guarded([] { return Engine().CleanThrottling(); });
}

StatusWord GetBCastDelayTimeInterval(int32_t& delayMilliseconds) {
  // On failure the caller's variable keeps its value.
  return Guarded([&] { return Engine().GetBroadcastDelay(delayMilliseconds); });
}

}  // extern "C"
