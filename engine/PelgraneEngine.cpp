/*
 * Answers each exported call with the result set for its function, applies the call to the
 * settings or dealer records if that result is a success, and journals it, all under mutex_. The
 * dealer records belong to the engine; the list and the hash given to the gateway hold plain
 * pointers to them and have locks of their own. Code that needs both locks takes the container's
 * first and mutex_ second, which UnderContainerLock arranges. Events take another path: the Post
 * methods queue them, and Deliver calls the registered callback without holding mutex_. Reset
 * unregisters the callbacks, waits for the queue, then clears the state.
 */
#include "engine/PelgraneEngine.h"

#include <charconv>
#include <cstddef>
#include <cstring>

#include "engine/EngineConfiguration.h"
#include "engine/EngineRequests.h"
#include "foundation/BoundedText.h"

namespace {

// A run of bytes in a raw record, counted from the record's first byte.
struct FieldRange {
  std::size_t offset;
  std::size_t size;
};

// Offsets of nested structures add up: this is where ServerUser starts, counted from the start of
// the whole configuration.
constexpr std::size_t kConstants = offsetof(EngineConfiguration, applicationConstants) +
                                   offsetof(ApplicationConstants, ServerUser);

// Every password inside an EngineConfiguration.
constexpr FieldRange kPasswordFields[] = {
    {offsetof(EngineConfiguration, omsDatabase) + offsetof(EngineDatabasePart, password),
     sizeof(EngineDatabasePart::password)},
    {offsetof(EngineConfiguration, gatewayDatabase) + offsetof(EngineDatabasePart, password),
     sizeof(EngineDatabasePart::password)},
    {kConstants + offsetof(ServerUserInformation, SERVER_UserPwd),
     sizeof(ServerUserInformation::SERVER_UserPwd)},
    {kConstants + offsetof(ServerUserInformation, SERVER_UserNewPwd),
     sizeof(ServerUserInformation::SERVER_UserNewPwd)},
};

// The journal keeps only each password's length: its characters become '*' and
// whatever follows the first zero becomes zero.
void MaskPasswords(std::vector<unsigned char>& record) {
  // Works on raw bytes, not on an EngineConfiguration, because the copy may be shorter than the
  // structure.
  for (const FieldRange& field : kPasswordFields) {
    // A short record can end before a field, which is then skipped, or inside it, where `end`
    // stops the loop at the last byte copied.
    if (field.offset >= record.size()) continue;
    const std::size_t end = std::min(field.offset + field.size, record.size());
    // Once a zero is met, the rest of the field is cleared, so leftovers behind the terminator do
    // not reach the journal: the bytes a, b, 0, x become *, *, 0, 0.
    bool ended = false;
    for (std::size_t i = field.offset; i < end; ++i) {
      if (record[i] == 0) ended = true;
      record[i] = ended ? 0 : '*';
    }
  }
}

// Decides two things: whose records have passwords to mask, and which functions SetCallDelay
// accepts.
bool CarriesConfiguration(EngineFunction function) {
  return function == EngineFunction::FetchNonTransRecoverySysConfigurationDLL ||
         function == EngineFunction::InitialiseFIXEngine ||
         function == EngineFunction::StartTransRecoveryManuallyDLL ||
         function == EngineFunction::StartNonTransRecoveryManuallyDLL;
}

// memcpy is used because the offset need not be aligned for T. A value that would reach past the
// end reads as zero, so a truncated message yields code 0 or length 0 instead of stray memory.
template <class T>
T ReadAt(const std::vector<unsigned char>& bytes, std::size_t offset) {
  T value{};
  if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The view points into `bytes` and lives no longer than they do. The whole field has to lie inside
// the record, or the text is empty; a field filled to its last byte needs no terminator.
std::string_view TextAt(const std::vector<unsigned char>& bytes, std::size_t offset,
                        std::size_t size) {
  if (offset + size > bytes.size()) return {};
  const char* text = reinterpret_cast<const char*>(bytes.data() + offset);
  return std::string_view(text, strnlen(text, size));
}

}  // namespace

// Runs `body` with the container's lock and mutex_ both held, in that order. A gateway thread may
// hold the container's lock while it walks the records and calls the engine, which takes mutex_;
// taking the two the other way round here could deadlock. The body therefore must not lock mutex_
// again.
template <class Container, class Body>
auto PelgraneEngine::UnderContainerLock(std::shared_ptr<Container> PelgraneEngine::*container,
                                        Body body) {
  for (;;) {
    std::shared_ptr<Container> held;  // declared first: let go of last
    {
      // The first look holds mutex_ just long enough to copy the pointer; the copy keeps the
      // container alive even if a Clean call drops the engine's reference meanwhile.
      std::lock_guard<std::mutex> lock(mutex_);
      held = this->*container;
    }
    // With nothing handed out this stays an empty lock, and the body runs under mutex_ alone.
    std::unique_lock<Container> containerLock;
    // May wait as long as the gateway holds the container. mutex_ is free during that time, so
    // other calls go on.
    if (held) containerLock = std::unique_lock<Container>(*held);
    std::lock_guard<std::mutex> lock(mutex_);
    // Handed out or cleaned between the two looks: take the one there is now.
    if (this->*container == held) return body();
  }
}

PelgraneEngine& PelgraneEngine::Instance() {
  // Built on first use; C++ makes that safe when several threads arrive at once.
  static PelgraneEngine engine;
  return engine;
}

// These functions return nothing to the gateway, so SetResult refuses to set a result for them.
bool PelgraneEngine::IsVoid(EngineFunction function) {
  return function == EngineFunction::SetVXBcastEnable ||
         function == EngineFunction::SetIsNewPassEncryptKey ||
         function == EngineFunction::SetLocalIPAddrToEngineDLL;
}

// The caller must hold mutex_, so the journal's order is the order in which calls took effect. It
// has to be the last step, because `call` is moved from and its numbers, texts and buffer are gone
// afterwards.
StatusWord PelgraneEngine::Journalled(EngineFunction function, EngineCall& call,
                                      StatusWord result) {
  call.function = function;
  call.name = std::string(EngineSimulator::FunctionName(function));
  call.result = result;
  // Filled in here because this still runs on the gateway's calling thread.
  call.thread = std::this_thread::get_id();
  journal_.Add(std::move(call));
  return result;
}

StatusWord PelgraneEngine::Call(EngineFunction function, EngineCall call) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The answer comes from the table that SetResult writes, indexed by the function's number.
  const StatusWord result = results_[static_cast<int>(function)];
  if (function == EngineFunction::InitializeFixEngineErrorLoggerThread && Succeeded(result)) {
    settings_.errorLoggerStarted = true;
  }
  return Journalled(function, call, result);
}

void PelgraneEngine::CallVoid(EngineFunction function, EngineCall call) {
  std::lock_guard<std::mutex> lock(mutex_);
  Journalled(function, call, STATUS_OK);
}

StatusWord PelgraneEngine::SetLogGenerateConfig(EngineCall call, const char* tenantId,
                                                const char* managerInstanceId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const StatusWord result = results_[static_cast<int>(EngineFunction::SetLogGenerateConfig)];
  // The count guards the indexes below. A call with another count changes no setting but is still
  // journalled with its result.
  if (Succeeded(result) && call.numbers.size() == 7) {
    EngineLogSettings& log = settings_.log;
    log.omsLog = static_cast<int>(call.numbers[0]);
    log.tarvenLog = static_cast<int>(call.numbers[1]);
    log.loginLogoffLog = static_cast<int>(call.numbers[2]);
    log.requestLog = static_cast<int>(call.numbers[3]);
    log.responseLog = static_cast<int>(call.numbers[4]);
    log.drainerLog = static_cast<int>(call.numbers[5]);
    log.logSizeMB = static_cast<int32_t>(call.numbers[6]);
    // A null text leaves the earlier value alone, while an empty one replaces it. The dereference
    // relies on the caller having built texts[0] from this same pointer.
    if (tenantId != nullptr) log.tenantId = *call.texts[0];
    if (managerInstanceId != nullptr) log.managerInstanceId = *call.texts[1];
  }
  return Journalled(EngineFunction::SetLogGenerateConfig, call, result);
}

// The array reference fixes the size at six, and the order matches numbers 0 to 5 of
// SetLogGenerateConfig. Nothing is written when the result is a failure.
StatusWord PelgraneEngine::GetLogGenerateConfig(int (&switches)[6], int32_t& logSizeMB) {
  std::lock_guard<std::mutex> lock(mutex_);
  const StatusWord result = results_[static_cast<int>(EngineFunction::GetLogGenerateConfig)];
  if (Succeeded(result)) {
    const EngineLogSettings& log = settings_.log;
    switches[0] = log.omsLog;
    switches[1] = log.tarvenLog;
    switches[2] = log.loginLogoffLog;
    switches[3] = log.requestLog;
    switches[4] = log.responseLog;
    switches[5] = log.drainerLog;
    logSizeMB = log.logSizeMB;
  }
  EngineCall call;
  return Journalled(EngineFunction::GetLogGenerateConfig, call, result);
}

StatusWord PelgraneEngine::SetBCASTLOGConfig(EngineCall call) {
  std::lock_guard<std::mutex> lock(mutex_);
  const StatusWord result = results_[static_cast<int>(EngineFunction::SetBCASTLOGConfig)];
  if (Succeeded(result) && call.numbers.size() == 3) {
    BroadcastLogFilter& filter = settings_.broadcastLog;
    filter.enabled = static_cast<int>(call.numbers[0]);
    // A null user id clears the filter's id, unlike the log configuration's texts, where null
    // keeps the old one.
    filter.userId = call.texts[0].value_or(std::string());
    filter.marketSegmentId = static_cast<int32_t>(call.numbers[1]);
    filter.token = static_cast<int32_t>(call.numbers[2]);
  }
  return Journalled(EngineFunction::SetBCASTLOGConfig, call, result);
}

// There is no result to consult: the value is stored at once. A function other than these two
// would be journalled without changing a setting.
void PelgraneEngine::SetSwitch(EngineFunction function, int value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (function == EngineFunction::SetVXBcastEnable) settings_.vxBcastEnable = value;
  if (function == EngineFunction::SetIsNewPassEncryptKey) settings_.isNewPassEncryptKey = value;
  EngineCall call;
  call.numbers = {value};
  Journalled(function, call, STATUS_OK);
}

void PelgraneEngine::SetLocalAddress(EngineCall call) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A null address keeps the previous one; the call is journalled either way.
  if (!call.texts.empty() && call.texts[0]) settings_.localAddress = *call.texts[0];
  Journalled(EngineFunction::SetLocalIPAddrToEngineDLL, call, STATUS_OK);
}

// Shared by the four Register overloads. Callback is deduced from both the pointer and the slot,
// so pairing a callback with another type's slot does not compile.
template <class Callback>
StatusWord PelgraneEngine::RegisterCallback(EngineFunction function, Callback callback,
                                            std::atomic<Callback> PelgraneEngine::*slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  const StatusWord result = results_[static_cast<int>(function)];
  // The slot is atomic because Deliver reads it without mutex_. An accepted null pointer
  // unregisters the callback; a refused call leaves the earlier one in place.
  if (Succeeded(result)) (this->*slot).store(callback);
  EngineCall call;
  // The journal notes whether a pointer was given (1 or 0), not its address.
  call.numbers = {callback != nullptr ? 1 : 0};
  return Journalled(function, call, result);
}

StatusWord PelgraneEngine::Register(PelgraneErrorCallback callback) {
  return RegisterCallback(EngineFunction::SetErrorCallbackFunction, callback,
                          &PelgraneEngine::errorCallback_);
}
StatusWord PelgraneEngine::Register(PelgraneInformationCallback callback) {
  return RegisterCallback(EngineFunction::SetInformationCallbackFunction, callback,
                          &PelgraneEngine::informationCallback_);
}
StatusWord PelgraneEngine::Register(PelgraneVersionCallback callback) {
  return RegisterCallback(EngineFunction::SetVerInformationCallbackFunction, callback,
                          &PelgraneEngine::versionCallback_);
}
StatusWord PelgraneEngine::Register(PelgraneRecoveryCallback callback) {
  return RegisterCallback(EngineFunction::SetNonTransRecoveryInformationCallbackFunction,
                          callback, &PelgraneEngine::recoveryCallback_);
}

// Four stages: wait out the delay, copy the record, mask passwords, then judge and journal under
// the lock. Copying and masking need no lock, as they touch just the caller's bytes and a local
// call.
StatusWord PelgraneEngine::RecordCall(EngineFunction function, const char* record,
                                      int32_t length, std::size_t recordSize) {
  std::chrono::milliseconds delay{0};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Read once at the start, so a later SetCallDelay does not change a call already waiting.
    delay = delays_[static_cast<int>(function)];
  }
  // A slow call keeps only its caller waiting.
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  EngineCall call;
  // The length is journalled as the caller gave it, even when it is negative or does not match the
  // record.
  call.numbers = {length};
  if (record != nullptr && length > 0) {
    // Caps the copy at the record's real size: with a 5162-byte configuration a length of 6000
    // copies 5162 bytes, and a length of 100 copies 100. Either one is refused below, yet the
    // journal shows what arrived.
    const std::size_t copied = std::min(static_cast<std::size_t>(length), recordSize);
    call.buffer.assign(reinterpret_cast<const unsigned char*>(record),
                       reinterpret_cast<const unsigned char*>(record) + copied);
    // Must come before Journalled takes the buffer, or the passwords would be kept in clear text.
    if (CarriesConfiguration(function)) MaskPasswords(call.buffer);
  }
  const auto take = [&] {
    // The engine takes its records whole: a short or long one is refused.
    StatusWord result = results_[static_cast<int>(function)];
    // Overrides a configured success, so even a record one byte short is refused, and it is
    // journalled as refused.
    if (record == nullptr || length < 0 || static_cast<std::size_t>(length) != recordSize) {
      result = STATUS_FAILED;
    }
    if (Succeeded(result)) {
      // Moves on from Idle alone: initialising again leaves a running or stopped engine in its
      // state.
      if (function == EngineFunction::InitialiseFIXEngine &&
          settings_.state == EngineRunState::Idle) {
        settings_.state = EngineRunState::Initialised;
      }
      // Has to precede Journalled, which moves the buffer away. The size check above means the
      // message is complete here.
      if (function == EngineFunction::SendMessageToEngineFromGateway) ApplyRequest(call.buffer);
    }
    return Journalled(function, call, result);
  };
  // A throttling request writes a record of the table the gateway may be walking.
  if (function == EngineFunction::SendMessageToEngineFromGateway) {
    return UnderContainerLock(&PelgraneEngine::throttlingTable_, take);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The configuration calls touch no dealer record, so mutex_ is enough for them.
  return take();
}

// Needs mutex_ and the lock of any handed-out throttling table, as RecordCall arranges. A message
// it does not recognise changes nothing, and the gateway still gets the configured success.
void PelgraneEngine::ApplyRequest(const std::vector<unsigned char>& message) {
  if (ReadAt<uint16_t>(message, offsetof(MessageHeader, code)) != ENGINE_MSG_ENVELOPE) return;
  // The sender's own count of payload bytes. A request is applied when this covers its whole
  // structure, although the message itself has a fixed size.
  const uint32_t length = ReadAt<uint32_t>(message, offsetof(EngineMessage, payloadLength));
  const std::size_t payload = offsetof(EngineMessage, payload);
  // The envelope has one code in its header and the request inside has another, at a fixed offset
  // in the payload; the second one chooses the branch.
  const uint16_t code = ReadAt<uint16_t>(message, payload + ENGINE_REQUEST_CODE_OFFSET);
  if (code == ENGINE_MSG_BCAST_DELAY && length >= sizeof(BroadcastDelayRequest)) {
    const std::string_view text =
        TextAt(message, payload + offsetof(BroadcastDelayRequest, delayText),
               sizeof(BroadcastDelayRequest::delayText));
    int32_t delay = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), delay);
    // The whole text has to be one number that fits: "250" sets 250, while "250ms", " 250", an
    // empty text or a value too large for int32_t leaves the old delay.
    if (!text.empty() && parsed.ec == std::errc() && parsed.ptr == text.data() + text.size()) {
      settings_.broadcastDelay = delay;
    }
  } else if (code == ENGINE_MSG_THROTTLING_UPDATE && length >= sizeof(ThrottlingUpdateRecord)) {
    const std::string dealerId(TextAt(message, payload + offsetof(ThrottlingUpdateRecord, dealerId),
                                      sizeof(ThrottlingUpdateRecord::dealerId)));
    const int32_t threshold =
        ReadAt<int32_t>(message, payload + offsetof(ThrottlingUpdateRecord, threshold));
    const char action = ReadAt<char>(message, payload + offsetof(ThrottlingUpdateRecord, action));
    // Can return a dealer whose longer id merely begins with the one in the request.
    DealerThrottlingInfo* entry = FindThrottling(dealerId);
    if (action == THROTTLING_ACTION_UPDATE) {
      // An update for an unknown dealer adds one under the id as sent. A table already handed out
      // gets the new entry at the next GetThrottling.
      if (entry == nullptr) {
        auto created = std::make_unique<DealerThrottlingInfo>();
        CopyBoundedText(created->dealerId, dealerId);
        entry = created.get();
        throttling_.emplace_back(dealerId, std::move(created));
      }
      entry->threshold = threshold;
    } else if (action == THROTTLING_ACTION_DELETE && entry != nullptr) {
      // The record stays, with threshold 0: a handed-out table may still hold a plain pointer to
      // it, which freeing would leave dangling.
      entry->threshold = 0;
    }
  }
}

StatusWord PelgraneEngine::StartEngine() {
  std::lock_guard<std::mutex> lock(mutex_);
  const StatusWord result = results_[static_cast<int>(EngineFunction::StartFIXEngineDLL)];
  // A stopped engine is not set running again: the call still returns its configured result and is
  // journalled, but the state remains Stopped.
  if (Succeeded(result) && settings_.state != EngineRunState::Stopped) {
    settings_.state = EngineRunState::Running;
  }
  EngineCall call;
  return Journalled(EngineFunction::StartFIXEngineDLL, call, result);
}

StatusWord PelgraneEngine::StopEngine() {
  std::lock_guard<std::mutex> lock(mutex_);
  const StatusWord result = results_[static_cast<int>(EngineFunction::StopFIXEngine)];
  // Stopping a stopped (or never started) engine is harmless.
  if (Succeeded(result)) settings_.state = EngineRunState::Stopped;
  EngineCall call;
  return Journalled(EngineFunction::StopFIXEngine, call, result);
}

StatusWord PelgraneEngine::GetSequenceNumbers(CThreadSafePtrList*& list) {
  // A list handed out before is filled again in one hold of its lock. When none is,
  // this one is handed out: locked, like any other, before mutex_.
  const auto fresh = std::make_shared<CThreadSafePtrList>();
  std::lock_guard<CThreadSafePtrList> freshLock(*fresh);
  return UnderContainerLock(&PelgraneEngine::sequenceNumberList_, [&] {
    const StatusWord result =
        results_[static_cast<int>(EngineFunction::GetDealerwiseSequenceNumbers)];
    // Cleared before the result is looked at, so a refusal cannot leave the caller with an old
    // pointer.
    list = nullptr;
    if (Succeeded(result)) {
      if (!sequenceNumberList_) sequenceNumberList_ = fresh;
      // Refilling the same list keeps a pointer from an earlier call valid and does not add
      // records twice.
      sequenceNumberList_->RemoveAll();
      // The list borrows the records; sequenceNumbers_ owns each through a unique_ptr, so they
      // keep their addresses when the vector grows.
      for (auto& entry : sequenceNumbers_) sequenceNumberList_->AddTail(entry.get());
      list = sequenceNumberList_.get();
    }
    EngineCall call;
    return Journalled(EngineFunction::GetDealerwiseSequenceNumbers, call, result);
  });
}

StatusWord PelgraneEngine::CleanSequenceNumbers() {
  std::shared_ptr<CThreadSafePtrList> released;  // freed after mutex_ is let go
  std::lock_guard<std::mutex> lock(mutex_);
  const StatusWord result = results_[static_cast<int>(EngineFunction::CleanSequenceNumberList)];
  // Takes away the list but not the records, so changes the gateway wrote into them appear again
  // in the next list. The list's lock is not needed for the swap: a thread waiting in
  // UnderContainerLock has its own reference, finds the pointer changed and looks again.
  if (Succeeded(result)) released.swap(sequenceNumberList_);
  EngineCall call;
  return Journalled(EngineFunction::CleanSequenceNumberList, call, result);
}

StatusWord PelgraneEngine::GetThrottling(CThreadSafeHash*& hash, int32_t& count) {
  // A table handed out before is filled again in one hold of its lock. When none is,
  // this one is handed out: locked, like any other, before mutex_.
  const auto fresh = std::make_shared<CThreadSafeHash>();
  std::lock_guard<CThreadSafeHash> freshLock(*fresh);
  return UnderContainerLock(&PelgraneEngine::throttlingTable_, [&] {
    const StatusWord result =
        results_[static_cast<int>(EngineFunction::GetDealerwiseThrottlingConfiguration)];
    hash = nullptr;
    count = 0;
    if (Succeeded(result)) {
      if (!throttlingTable_) throttlingTable_ = fresh;
      // Emptied and refilled under the table's lock, so a gateway thread that holds this lock
      // while walking does not meet a half-filled table.
      throttlingTable_->RemoveAll();
      for (auto& [dealerId, entry] : throttling_) {
        // The key is the dealer id as the engine stores it, and the value points at the engine's
        // own record, so a threshold written there is what ThrottlingThreshold reads.
        throttlingTable_->SetAt(dealerId.c_str(), entry.get());
      }
      hash = throttlingTable_.get();
      // Counts the engine's entries, not the slots of the hash.
      count = static_cast<int32_t>(throttling_.size());
    }
    EngineCall call;
    return Journalled(EngineFunction::GetDealerwiseThrottlingConfiguration, call, result);
  });
}

StatusWord PelgraneEngine::CleanThrottling() {
  std::shared_ptr<CThreadSafeHash> released;  // freed after mutex_ is let go
  std::lock_guard<std::mutex> lock(mutex_);
  const StatusWord result =
      results_[static_cast<int>(EngineFunction::CleanThrottlingConfiguration)];
  // The thresholds survive, as only the table is dropped; the next GetThrottling builds a new one
  // from the same records.
  if (Succeeded(result)) released.swap(throttlingTable_);
  EngineCall call;
  return Journalled(EngineFunction::CleanThrottlingConfiguration, call, result);
}

StatusWord PelgraneEngine::GetBroadcastDelay(int32_t& delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  const StatusWord result = results_[static_cast<int>(EngineFunction::GetBCastDelayTimeInterval)];
  // Reports the value last set by SetBroadcastDelay or by an accepted delay request.
  if (Succeeded(result)) delay = settings_.broadcastDelay;
  EngineCall call;
  return Journalled(EngineFunction::GetBCastDelayTimeInterval, call, result);
}

// --- Control surface ---------------------------------------------------------------

bool PelgraneEngine::SetResult(EngineFunction function, StatusWord result) {
  const int index = static_cast<int>(function);
  // Checked before the index is used: a number outside the table, or a function without a return
  // value, is turned down with false.
  if (index < 0 || index >= ENGINE_FUNCTION_COUNT || IsVoid(function)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  results_[index] = result;
  return true;
}

bool PelgraneEngine::SetCallDelay(EngineFunction function, std::chrono::milliseconds delay) {
  // The delay is served in RecordCall, and just the four configuration calls may have one; a
  // request to delay anything else returns false.
  if (!CarriesConfiguration(function)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  delays_[static_cast<int>(function)] = delay;
  return true;
}

StatusWord PelgraneEngine::Result(EngineFunction function) {
  const int index = static_cast<int>(function);
  // A number outside the table reads as STATUS_OK instead of reaching past the array.
  if (index < 0 || index >= ENGINE_FUNCTION_COUNT) return STATUS_OK;
  std::lock_guard<std::mutex> lock(mutex_);
  return results_[index];
}

std::vector<EngineCall> PelgraneEngine::Journal() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A copy, so the caller can go through it while gateway threads add more calls.
  return journal_.Copy();
}

void PelgraneEngine::ClearJournal() {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.Clear();
}

EngineSettings PelgraneEngine::Settings() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A snapshot: later calls do not show in it.
  return settings_;
}

// Reads the atomic slots without mutex_, so the answer may be out of date as soon as it is
// returned.
bool PelgraneEngine::HasCallback(EngineCallbackKind kind) {
  switch (kind) {
    case EngineCallbackKind::Error: return errorCallback_.load() != nullptr;
    case EngineCallbackKind::Information: return informationCallback_.load() != nullptr;
    case EngineCallbackKind::Version: return versionCallback_.load() != nullptr;
    case EngineCallbackKind::Recovery: return recoveryCallback_.load() != nullptr;
  }
  // Reached when `kind` holds a number that is none of the enumerators.
  return false;
}

void PelgraneEngine::SetBroadcastDelay(int32_t delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.broadcastDelay = delay;
}

// The caller holds mutex_ and the lock of any handed-out list, since the ids compared here lie in
// records the gateway can write.
DealerSequenceNumberInfo* PelgraneEngine::FindSequenceNumbers(std::string_view dealerId) {
  for (auto& entry : sequenceNumbers_) {
    // A longer id is cut to what the field holds beside its closing zero. Two ids that differ only
    // after that point therefore share one record.
    if (FieldText(entry->dealerId) == dealerId.substr(0, sizeof entry->dealerId - 1)) {
      return entry.get();
    }
  }
  return nullptr;
}

// An exact match is tried over the whole table first, so a dealer whose full id is "AB123" wins
// over "AB12345". With no exact match, "AB123" finds the first entry that begins with it.
DealerThrottlingInfo* PelgraneEngine::FindThrottling(std::string_view dealerId) {
  for (auto& [key, entry] : throttling_) {
    if (key == dealerId) return entry.get();
  }
  // A throttling request names only the first 5 characters of the dealer id.
  for (auto& [key, entry] : throttling_) {
    // The prefix rule needs an id that fills the request's field: a shorter one, such as "AB1",
    // did fit completely and must match exactly.
    if (dealerId.size() == sizeof(ThrottlingUpdateRecord::dealerId) &&
        std::string_view(key).substr(0, dealerId.size()) == dealerId) {
      return entry.get();
    }
  }
  return nullptr;
}

void PelgraneEngine::SetSequenceNumbers(std::string_view dealerId, uint32_t incoming,
                                        uint32_t outgoing) {
  // Takes the list's lock as well, because the gateway may be reading these numbers in a
  // handed-out list.
  UnderContainerLock(&PelgraneEngine::sequenceNumberList_, [&] {
    DealerSequenceNumberInfo* entry = FindSequenceNumbers(dealerId);
    if (entry == nullptr) {
      // The new record joins a list handed out earlier when GetSequenceNumbers next fills it.
      sequenceNumbers_.push_back(std::make_unique<DealerSequenceNumberInfo>());
      entry = sequenceNumbers_.back().get();
      CopyBoundedText(entry->dealerId, dealerId);
    }
    entry->incomingNumber = incoming;
    entry->outgoingNumber = outgoing;
  });
}

std::optional<DealerSequenceNumberInfo> PelgraneEngine::SequenceNumbers(std::string_view dealerId) {
  // The gateway may write the records of a handed-out list in place.
  return UnderContainerLock(&PelgraneEngine::sequenceNumberList_,
                            [&]() -> std::optional<DealerSequenceNumberInfo> {
                              const DealerSequenceNumberInfo* entry = FindSequenceNumbers(dealerId);
                              if (entry == nullptr) return std::nullopt;
                              // Copied while both locks are held, so the two numbers belong
                              // together.
                              return *entry;
                            });
}

void PelgraneEngine::SetThrottlingThreshold(std::string_view dealerId, int32_t threshold) {
  UnderContainerLock(&PelgraneEngine::throttlingTable_, [&] {
    for (auto& [key, entry] : throttling_) {
      // Compares the full id, without the prefix rule of FindThrottling: setting "AB123" does not
      // alter "AB12345" but adds an entry of its own.
      if (key == dealerId) {
        entry->threshold = threshold;
        return;
      }
    }
    auto created = std::make_unique<DealerThrottlingInfo>();
    CopyBoundedText(created->dealerId, dealerId);
    // Set before the record joins throttling_, so no lookup sees it without its threshold.
    created->threshold = threshold;
    throttling_.emplace_back(std::string(dealerId), std::move(created));
  });
}

std::optional<int32_t> PelgraneEngine::ThrottlingThreshold(std::string_view dealerId) {
  // The gateway writes thresholds in place in a handed-out table.
  return UnderContainerLock(&PelgraneEngine::throttlingTable_,
                            [&]() -> std::optional<int32_t> {
                              for (auto& [key, entry] : throttling_) {
                                // An exact match again, so a threshold that a request changed
                                // through the prefix rule is found under the dealer's full id.
                                if (key == dealerId) {
                                  // optional's constructor takes a reference, which cannot bind to
                                  // a packed field, hence the local.
                                  const int32_t threshold = entry->threshold;  // packed: copied
                                  return threshold;
                                }
                              }
                              return std::nullopt;
                            });
}

bool PelgraneEngine::IsSequenceNumberListHandedOut() {
  std::lock_guard<std::mutex> lock(mutex_);
  // True from a successful GetSequenceNumbers until a successful CleanSequenceNumbers or a Reset.
  return sequenceNumberList_ != nullptr;
}

bool PelgraneEngine::IsThrottlingTableHandedOut() {
  std::lock_guard<std::mutex> lock(mutex_);
  return throttlingTable_ != nullptr;
}

// Called by Deliver after the callback has returned, or with `delivered` false when none was
// registered. It has a mutex of its own, so noting a delivery does not wait for calls that hold
// mutex_.
void PelgraneEngine::RecordDelivery(EngineCallbackKind kind, bool delivered, StatusWord answer) {
  // Relaxed is enough: the flag guards no other data, and the deliveries are protected by their
  // mutex.
  if (!keepDeliveries_.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> lock(deliveriesMutex_);
  deliveries_.Add({kind, delivered, answer, std::this_thread::get_id()});
}

// Switching it off stops further recording but keeps what was recorded; Reset clears that.
void PelgraneEngine::KeepDeliveries(bool keep) { keepDeliveries_.store(keep); }

void PelgraneEngine::PostInformation(const void* data, std::size_t length, int size) {
  // The callback is looked up later, in Deliver, so an event may be posted before its callback is
  // registered.
  events_.Post(InformationEvent(data, length, size));
}

void PelgraneEngine::PostError(RenderInfoInGUIMsg message, int size) {
  events_.Post(ErrorEvent{message, size});
}

void PelgraneEngine::PostVersion(std::string version) {
  events_.Post(VersionEvent{std::move(version)});
}

void PelgraneEngine::PostRecovery(short code) { events_.Post(RecoveryEvent{code}); }

// Each event looks up its callback when it is delivered, and calls it unlocked.
void PelgraneEngine::Deliver(EngineEvent& event) {
  if (auto* information = std::get_if<InformationEvent>(&event)) {
    // Loaded once into a local, so a Reset on another thread cannot turn it null between the test
    // and the call. It also means a callback may still run just after it was unregistered.
    const PelgraneInformationCallback callback = informationCallback_.load();
    if (callback == nullptr) return RecordDelivery(EngineCallbackKind::Information, false, STATUS_OK);
    // The callback runs first, as an argument, and its answer is then recorded. mutex_ is not
    // held, so the callback may call the exported functions.
    return RecordDelivery(EngineCallbackKind::Information, true,
                          callback(information->Record(), information->size));
  }
  if (auto* error = std::get_if<ErrorEvent>(&event)) {
    const PelgraneErrorCallback callback = errorCallback_.load();
    if (callback == nullptr) return RecordDelivery(EngineCallbackKind::Error, false, STATUS_OK);
    return RecordDelivery(EngineCallbackKind::Error, true, callback(&error->message, error->size));
  }
  if (auto* version = std::get_if<VersionEvent>(&event)) {
    const PelgraneVersionCallback callback = versionCallback_.load();
    if (callback == nullptr) return RecordDelivery(EngineCallbackKind::Version, false, STATUS_OK);
    return RecordDelivery(EngineCallbackKind::Version, true,
                          callback(version->version.c_str(),
                                   static_cast<int>(version->version.size())));
  }
  // The last kind is taken without a test: std::get throws if the event holds something else, so a
  // new event type needs its own branch above.
  const short code = std::get<RecoveryEvent>(event).code;
  const PelgraneRecoveryCallback callback = recoveryCallback_.load();
  if (callback == nullptr) return RecordDelivery(EngineCallbackKind::Recovery, false, STATUS_OK);
  RecordDelivery(EngineCallbackKind::Recovery, true, callback(code));
}

bool PelgraneEngine::WaitUntilDelivered(std::chrono::milliseconds timeout) {
  return events_.WaitUntilIdle(timeout);
}

std::vector<EngineDelivery> PelgraneEngine::Deliveries() {
  std::lock_guard<std::mutex> lock(deliveriesMutex_);
  return deliveries_.Copy();
}

void PelgraneEngine::Reset() {
  {
    // Unregister first: an event delivered while the queue drains finds no callback.
    std::lock_guard<std::mutex> lock(mutex_);
    // mutex_ is let go right after this: a callback still running may be inside an engine call
    // that needs it, and waiting with it held would stall both.
    ClearCallbacks();
  }
  // Dropping what is queued leaves at most the event in hand to wait for. The wait is bounded at
  // 30 seconds, and the reset goes on after it either way.
  events_.DiscardPending();
  events_.WaitUntilIdle(std::chrono::seconds(30));
  // Freed after mutex_ is let go: a container's destructor takes its own lock.
  std::shared_ptr<CThreadSafePtrList> list;
  std::shared_ptr<CThreadSafeHash> table;
  std::lock_guard<std::mutex> lock(mutex_);
  // Moves the containers into locals declared before the lock, so they outlive it. Pointers the
  // gateway got from the Get calls must not be used after this.
  list.swap(sequenceNumberList_);
  table.swap(throttlingTable_);
  ClearState();
}

// Four separate atomic stores: a thread reading meanwhile may find some slots cleared and others
// not.
void PelgraneEngine::ClearCallbacks() {
  errorCallback_.store(nullptr);
  informationCallback_.store(nullptr);
  versionCallback_.store(nullptr);
  recoveryCallback_.store(nullptr);
}

// The caller holds mutex_ and has already taken the containers out, because the records they point
// to are freed below.
void PelgraneEngine::ClearState() {
  // Again: the event in hand, or any thread, may have registered one while we waited.
  ClearCallbacks();
  results_.fill(STATUS_OK);
  delays_.fill(std::chrono::milliseconds{0});
  journal_.Clear();
  keepDeliveries_.store(false);
  {
    // Taken inside mutex_. RecordDelivery and Deliveries lock this one alone, so the nesting
    // cannot deadlock; code holding it must not ask for mutex_.
    std::lock_guard<std::mutex> lock(deliveriesMutex_);
    deliveries_.Clear();
  }
  settings_ = EngineSettings{};
  // Frees the records themselves, which lists and tables merely pointed to.
  sequenceNumbers_.clear();
  throttling_.clear();
}
