// EngineSimulator: the control surface of our stand-in engine library, for tests
// and the demo. It sets what each engine function answers, reads back the journal
// of the gateway's calls and what the gateway set, fills the engine's dealer
// tables, and reports engine events; every report is delivered through the
// registered callback on the engine's own event thread, in the order reported.
// Every function may be called from any thread. WaitUntilDelivered and Reset wait
// for the event thread, so call them outside a callback (inside one they do not wait).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/DealerRecords.h"
#include "engine/EngineMessages.h"
#include "engine/Pelgrane.h"

// Every function of the engine interface.
enum class EngineFunction {
  InitializeFixEngineErrorLoggerThread,
  SetLogGenerateConfig,
  GetLogGenerateConfig,
  SetBCASTLOGConfig,
  SetVXBcastEnable,
  SetIsNewPassEncryptKey,
  SetLocalIPAddrToEngineDLL,
  SetErrorCallbackFunction,
  SetInformationCallbackFunction,
  SetVerInformationCallbackFunction,
  SetNonTransRecoveryInformationCallbackFunction,
  FetchNonTransRecoverySysConfigurationDLL,
  InitialiseFIXEngine,
  StartTransRecoveryManuallyDLL,
  StartNonTransRecoveryManuallyDLL,
  StartFIXEngineDLL,
  StopFIXEngine,
  SendMessageToEngineFromGateway,
  GetDealerwiseSequenceNumbers,
  CleanSequenceNumberList,
  GetDealerwiseThrottlingConfiguration,
  CleanThrottlingConfiguration,
  GetBCastDelayTimeInterval,
};
inline constexpr int ENGINE_FUNCTION_COUNT = 23;

// How many calls the journal and how many deliveries the engine keeps: the latest.
inline constexpr std::size_t ENGINE_JOURNAL_CAPACITY = 1024;
inline constexpr std::size_t ENGINE_DELIVERY_CAPACITY = 4096;

// The four callbacks.
enum class EngineCallbackKind { Error, Information, Version, Recovery };

// The links whose state the engine reports, with their event codes.
enum class EngineLink : std::int16_t {
  Oms = INFO_TYPE_OMS_CONNECT,
  Broadcast = INFO_TYPE_BCAST_CONNECT,
  NewsBroadcast = INFO_TYPE_NEWS_BCAST_CONNECT,
};

// Idle until initialised; Stopped after StopFIXEngine.
enum class EngineRunState { Idle, Initialised, Running, Stopped };

// One call the gateway made, as the engine saw it.
struct EngineCall {
  EngineFunction function;
  std::string name;                               // the function's name
  std::vector<std::int64_t> numbers;              // numeric arguments, in order
  std::vector<std::optional<std::string>> texts;  // text arguments, in order; nullopt for null
  // The record passed, copied (at most its record's size). In an EngineConfiguration
  // every password is masked: each character replaced by '*', the rest zero.
  std::vector<unsigned char> buffer;
  StatusWord result = STATUS_OK;  // what the call answered (STATUS_OK for a void function)
  std::thread::id thread;         // the calling thread

  // The buffer as a record (bytes past the buffer stay as the record's constructor set them).
  template <class Record>
  Record As() const {
    Record record{};
    std::memcpy(static_cast<void*>(&record), buffer.data(), std::min(sizeof record, buffer.size()));
    return record;
  }
  // The payload of an EngineMessage buffer as a request record.
  template <class Payload>
  Payload EnvelopePayload() const {
    Payload payload{};
    const std::size_t start = offsetof(EngineMessage, payload);
    if (buffer.size() > start) {
      std::memcpy(static_cast<void*>(&payload), buffer.data() + start,
                  std::min(sizeof payload, buffer.size() - start));
    }
    return payload;
  }
  // The u16 request code at payload byte 7 of an EngineMessage buffer; 0 when absent.
  std::uint16_t RequestCode() const;
};

// One event the event thread handled.
struct EngineDelivery {
  EngineCallbackKind kind;
  bool delivered = false;  // false: no callback was registered, the event was dropped
  StatusWord answer = STATUS_OK;  // the callback's answer
  std::thread::id thread;         // the thread it ran on
};

// What the gateway set, as the engine remembers it.
struct EngineLogSettings {
  int omsLog = 0, tarvenLog = 0, loginLogoffLog = 0, requestLog = 0, responseLog = 0,
      drainerLog = 0;
  std::int32_t logSizeMB = 0;
  std::string tenantId;
  std::string managerInstanceId;
};
struct BroadcastLogFilter {
  int enabled = 0;
  std::string userId;
  std::int32_t marketSegmentId = 0;
  std::int32_t token = 0;
};
struct EngineSettings {
  bool errorLoggerStarted = false;
  EngineLogSettings log;
  BroadcastLogFilter broadcastLog;
  std::int32_t broadcastDelay = 0;  // milliseconds; also set by a delay request
  int vxBcastEnable = 0;
  int isNewPassEncryptKey = 0;
  std::string localAddress;
  EngineRunState state = EngineRunState::Idle;
};

// A dealer event in plain fields; the engine builds the InfoMessage from it.
struct DealerEvent {
  std::string dealerId{};
  std::string groupId{};
  std::string dealerKey{};
  std::uint32_t status = CONNECTION_STATUS_LOGGED_IN;
  std::string address{};
  std::string sessionId{};
  std::uint32_t time = 0;  // written to the header's event time and the record's time
  std::uint32_t flag = 1;  // INFO_SESSION_MODE_ON / _OFF are markers
  std::uint32_t newsMISFlag = 0;
  std::int16_t type = INFO_TYPE_DEALER_STATUS;
};

namespace EngineSimulator {

// --- Results -------------------------------------------------------------------
// Every function answers STATUS_OK until told otherwise. A result stays until it is
// set again or Reset. A refused call changes nothing in the engine (a refused
// registration registers nothing). False for a void function (or an unknown name).
bool SetResult(EngineFunction function, StatusWord result);
bool SetResult(std::string_view functionName, StatusWord result);
StatusWord Result(EngineFunction function);
// Makes each later call of a record-taking function (the initialisation and the three
// recovery calls) take this long before the engine looks at it, outside the engine's
// lock, so other calls answer meanwhile: a slow recovery while the gateway stops.
// Zero (the default, and after Reset) answers at once. False for other functions.
bool SetCallDelay(EngineFunction function, std::chrono::milliseconds delay);
std::string_view FunctionName(EngineFunction function);
std::optional<EngineFunction> FunctionFromName(std::string_view name);

// --- Journal -------------------------------------------------------------------
// The journal keeps the latest ENGINE_JOURNAL_CAPACITY calls, oldest first, so a
// long run keeps a fixed amount; the look-ups below see only those.
std::vector<EngineCall> Journal();
std::vector<EngineCall> Calls(EngineFunction function);
std::optional<EngineCall> LastCall(EngineFunction function);
std::size_t CallCount(EngineFunction function);
// The names of the calls, in order: handy to compare a whole sequence.
std::vector<std::string> CallNames();
void ClearJournal();

// --- State read back -----------------------------------------------------------
EngineSettings Settings();
EngineRunState RunState();
bool HasCallback(EngineCallbackKind kind);
// The engine's own broadcast delay, as GetBCastDelayTimeInterval reports it.
void SetBroadcastDelay(std::int32_t delayMilliseconds);

// --- Dealer tables -------------------------------------------------------------
// The engine writes and reads its records under the handed-out list's or hash's own
// lock, so a gateway thread that walks one under lock() sees no record change.
// Adds a dealer's entry, or updates it in place (a handed-out list sees the change
// at once; a new dealer shows in the next list handed out).
void SetSequenceNumbers(std::string_view dealerId, std::uint32_t incoming, std::uint32_t outgoing);
std::optional<DealerSequenceNumberInfo> SequenceNumbers(std::string_view dealerId);
void SetThrottlingThreshold(std::string_view dealerId, std::int32_t threshold);
// The engine's record, including what the gateway wrote in place or sent as an update.
std::optional<std::int32_t> ThrottlingThreshold(std::string_view dealerId);
// Whether a list or hash is handed out and not yet cleaned.
bool IsSequenceNumberListHandedOut();
bool IsThrottlingTableHandedOut();

// --- Events (each queued for the engine's event thread) ------------------------
InfoMessage MakeInfoMessage(const DealerEvent& event);
void ReportDealerEvent(const DealerEvent& event);
// A dealer event whose flag carries INFO_SESSION_MODE_ON or INFO_SESSION_MODE_OFF.
void ReportSessionMode(bool on, DealerEvent event = {});
// The state of a link: CONNECTION_STATUS_LOGGED_IN (1) is up, any other value down.
void ReportLinkEvent(EngineLink link, std::uint32_t status);
// The engine's own report that it stopped (INFO_TYPE_FIX_ENGINE_STOPPED).
void ReportEngineStopped();
// A whole record, passed with the given size (the gateway cuts it to 248 bytes).
void ReportInformation(const InfoMessage& message, int size = sizeof(InfoMessage));
// Raw bytes (padded with zeros to at least 248) passed with any size, even a false one.
void ReportRawInformation(std::vector<unsigned char> bytes, int size);
// An error record with the status type and text (at most 256 characters), size 293.
void ReportError(std::int16_t statusType, std::string_view text);
void ReportRawError(const RenderInfoInGUIMsg& message, int size);
void ReportVersion(std::string_view version);
void ReportRecoveryCode(short code);

// --- Delivery ------------------------------------------------------------------
// Waits until every event reported so far has been delivered; false on time-out or
// when called on the event thread.
bool WaitUntilDelivered(std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The engine keeps no record of its deliveries unless asked: while kept, it holds the
// latest ENGINE_DELIVERY_CAPACITY of them. Off after Reset; turning it off keeps what
// was recorded until the next Reset.
void KeepDeliveries(bool keep);
// The deliveries recorded while kept, oldest first.
std::vector<EngineDelivery> Deliveries();
std::thread::id EventThreadId();

// --- Reset ---------------------------------------------------------------------
// Back to a fresh engine: callbacks unregistered (a registration made while the
// reset waits for the event in hand is dropped too), pending events dropped (after
// the one in hand finishes), results, journal, deliveries (no longer kept), settings
// and tables cleared. Lists and
// hashes handed out before are freed: do not hold them across a Reset.
void Reset();

}  // namespace EngineSimulator
