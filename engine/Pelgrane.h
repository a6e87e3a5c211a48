// Pelgrane: the FIX engine library's interface as the gateway binds to it. Every
// function that answers returns a StatusWord (STATUS_FAILED, the engine's -1, is
// failure). Windows `long` is int32_t throughout. The engine calls the four
// registered callbacks on threads of its own, never inside one of these calls;
// the gateway calls these functions from its UI and request-worker threads, and
// the library serialises them. C linkage; the reference parameters make this a
// C++ header.
#pragma once

#include <cstdint>

#include "foundation/StatusWord.h"

class CThreadSafePtrList;
class CThreadSafeHash;
struct RenderInfoInGUIMsg;

// The error callback: a 293-byte RenderInfoInGUIMsg and its size.
using PelgraneErrorCallback = StatusWord (*)(RenderInfoInGUIMsg* message, int size);
// The information callback: an InfoMessage (248 bytes, or the engine's size) and its size.
using PelgraneInformationCallback = StatusWord (*)(char* record, int size);
// The version callback: a zero-terminated text and its length.
using PelgraneVersionCallback = StatusWord (*)(const char* text, int size);
// The non-transactional recovery callback: 0 when that recovery is not available.
using PelgraneRecoveryCallback = StatusWord (*)(short code);

extern "C" {

// Starts the engine's own error logger; STATUS_FAILED ends the gateway's start-up.
StatusWord InitializeFixEngineErrorLoggerThread();

// The engine's log switches, its log size in MB, the tenant id and the manager
// instance id (a null text keeps the one set before).
StatusWord SetLogGenerateConfig(int omsLog, int tarvenLog, int loginLogoffLog, int requestLog,
                                int responseLog, int drainerLog, int32_t logSizeMB,
                                const char* tenantId, const char* managerInstanceId);
// The values last set by SetLogGenerateConfig.
StatusWord GetLogGenerateConfig(int& omsLog, int& tarvenLog, int& loginLogoffLog,
                                int& requestLog, int& responseLog, int& drainerLog,
                                int32_t& logSizeMB);
// The broadcast-log filter: enabled, user id (a 16-byte field), market segment, token.
StatusWord SetBCASTLOGConfig(int enabled, const char* userId, int32_t marketSegmentId,
                             int32_t token);

void SetVXBcastEnable(int enable);
void SetIsNewPassEncryptKey(int isNewPassEncryptKey);
// The gateway machine's dotted IPv4 address.
void SetLocalIPAddrToEngineDLL(const char* address);

// Registration, in this order; a refused one (STATUS_FAILED) registers nothing.
StatusWord SetErrorCallbackFunction(PelgraneErrorCallback callback);
StatusWord SetInformationCallbackFunction(PelgraneInformationCallback callback);
StatusWord SetVerInformationCallbackFunction(PelgraneVersionCallback callback);
StatusWord SetNonTransRecoveryInformationCallbackFunction(PelgraneRecoveryCallback callback);

// The calls that take the 5162-byte EngineConfiguration and its length.
StatusWord FetchNonTransRecoverySysConfigurationDLL(const char* record, int32_t length);
StatusWord InitialiseFIXEngine(const char* record, int32_t length);
StatusWord StartTransRecoveryManuallyDLL(const char* record, int32_t length);
StatusWord StartNonTransRecoveryManuallyDLL(const char* record, int32_t length);

// Starts serving; the engine runs until StopFIXEngine.
StatusWord StartFIXEngineDLL();
// Stops serving; calling it again is harmless.
StatusWord StopFIXEngine();

// A request: the whole 5197-byte EngineMessage and its length.
StatusWord SendMessageToEngineFromGateway(const char* message, int32_t length);

// The engine's own list of DealerSequenceNumberInfo, valid until CleanSequenceNumberList.
StatusWord GetDealerwiseSequenceNumbers(CThreadSafePtrList*& list);
StatusWord CleanSequenceNumberList();
// The engine's own hash (dealer id to DealerThrottlingInfo) and its entry count; the
// records may be written in place; valid until CleanThrottlingConfiguration.
StatusWord GetDealerwiseThrottlingConfiguration(CThreadSafeHash*& hash, int32_t& count);
StatusWord CleanThrottlingConfiguration();

// The broadcast delay in milliseconds.
StatusWord GetBCastDelayTimeInterval(int32_t& delayMilliseconds);

}  // extern "C"
