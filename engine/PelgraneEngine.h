// PelgraneEngine: the state of the stand-in FIX engine behind both the exported
// engine interface (Pelgrane.cpp) and its control surface (EngineSimulator.cpp).
// One instance per process. Every member may be called from any thread: one mutex
// guards the state, and callbacks run on the event queue's thread with the mutex
// released, so a callback may call back into the engine. Delivering an event takes
// no lock: the callback slots are atomic, and the record of deliveries is kept (under
// a lock of its own) only while a test asks for it.
// The gateway may hold a handed-out list's or hash's lock while it calls the
// engine, so the engine takes such a lock before its mutex, never after it.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineEventQueue.h"
#include "engine/EngineSimulator.h"
#include "engine/RecentEntries.h"
#include "foundation/CThreadSafeHash.h"
#include "foundation/CThreadSafePtrList.h"

class PelgraneEngine {
 public:
  static PelgraneEngine& Instance();

  // Journals a call and answers the result set for it.
  StatusWord Call(EngineFunction function, EngineCall call);
  // Journals a call that answers nothing.
  void CallVoid(EngineFunction function, EngineCall call);

  // The engine functions with state of their own (each journals itself).
  StatusWord SetLogGenerateConfig(EngineCall call, const char* tenantId,
                                  const char* managerInstanceId);
  StatusWord GetLogGenerateConfig(int (&switches)[6], int32_t& logSizeMB);
  StatusWord SetBCASTLOGConfig(EngineCall call);
  void SetSwitch(EngineFunction function, int value);
  void SetLocalAddress(EngineCall call);
  StatusWord Register(PelgraneErrorCallback callback);
  StatusWord Register(PelgraneInformationCallback callback);
  StatusWord Register(PelgraneVersionCallback callback);
  StatusWord Register(PelgraneRecoveryCallback callback);
  StatusWord RecordCall(EngineFunction function, const char* record, int32_t length,
                        std::size_t recordSize);
  StatusWord StartEngine();
  StatusWord StopEngine();
  StatusWord GetSequenceNumbers(CThreadSafePtrList*& list);
  StatusWord CleanSequenceNumbers();
  StatusWord GetThrottling(CThreadSafeHash*& hash, int32_t& count);
  StatusWord CleanThrottling();
  StatusWord GetBroadcastDelay(int32_t& delay);

  // The control surface.
  bool SetResult(EngineFunction function, StatusWord result);
  StatusWord Result(EngineFunction function);
  bool SetCallDelay(EngineFunction function, std::chrono::milliseconds delay);
  std::vector<EngineCall> Journal();
  void ClearJournal();
  EngineSettings Settings();
  bool HasCallback(EngineCallbackKind kind);
  void SetBroadcastDelay(int32_t delay);
  void SetSequenceNumbers(std::string_view dealerId, uint32_t incoming, uint32_t outgoing);
  std::optional<DealerSequenceNumberInfo> SequenceNumbers(std::string_view dealerId);
  void SetThrottlingThreshold(std::string_view dealerId, int32_t threshold);
  std::optional<int32_t> ThrottlingThreshold(std::string_view dealerId);
  bool IsSequenceNumberListHandedOut();
  bool IsThrottlingTableHandedOut();
  // `length` bytes of `data`, delivered in a buffer of at least a whole InfoMessage.
  void PostInformation(const void* data, std::size_t length, int size);
  void PostError(RenderInfoInGUIMsg message, int size);
  void PostVersion(std::string version);
  void PostRecovery(short code);
  bool WaitUntilDelivered(std::chrono::milliseconds timeout);
  std::vector<EngineDelivery> Deliveries();
  void KeepDeliveries(bool keep);
  std::thread::id EventThreadId() { return events_.ThreadId(); }
  void Reset();

 private:
  PelgraneEngine() = default;

  static bool IsVoid(EngineFunction function);
  template <class Callback>
  StatusWord RegisterCallback(EngineFunction function, Callback callback,
                              std::atomic<Callback> PelgraneEngine::*slot);
  // On the event thread: hands one event to its callback and records the delivery.
  void Deliver(EngineEvent& event);
  StatusWord Journalled(EngineFunction function, EngineCall& call, StatusWord result);
  void ApplyRequest(const std::vector<unsigned char>& message);
  DealerThrottlingInfo* FindThrottling(std::string_view dealerId);
  DealerSequenceNumberInfo* FindSequenceNumbers(std::string_view dealerId);
  void RecordDelivery(EngineCallbackKind kind, bool delivered, StatusWord answer);
  void ClearCallbacks();
  void ClearState();
  // Runs `body` holding the container's lock (when it is handed out) and then mutex_.
  template <class Container, class Body>
  auto UnderContainerLock(std::shared_ptr<Container> PelgraneEngine::*container, Body body);

  std::mutex mutex_;
  std::array<StatusWord, ENGINE_FUNCTION_COUNT> results_{};
  std::array<std::chrono::milliseconds, ENGINE_FUNCTION_COUNT> delays_{};
  RecentEntries<EngineCall> journal_{ENGINE_JOURNAL_CAPACITY};
  // Written by the event thread only while keepDeliveries_ is set.
  std::atomic<bool> keepDeliveries_{false};
  std::mutex deliveriesMutex_;  // taken after mutex_, never before it
  RecentEntries<EngineDelivery> deliveries_{ENGINE_DELIVERY_CAPACITY};
  EngineSettings settings_;
  // Written under mutex_; read by the event thread without it.
  std::atomic<PelgraneErrorCallback> errorCallback_{nullptr};
  std::atomic<PelgraneInformationCallback> informationCallback_{nullptr};
  std::atomic<PelgraneVersionCallback> versionCallback_{nullptr};
  std::atomic<PelgraneRecoveryCallback> recoveryCallback_{nullptr};
  // The engine's own records, in the order added; a list or hash handed out points
  // at them, so writes in place reach the engine. While one is handed out, its
  // records are written and read under its lock as well as mutex_.
  std::vector<std::unique_ptr<DealerSequenceNumberInfo>> sequenceNumbers_;
  std::vector<std::pair<std::string, std::unique_ptr<DealerThrottlingInfo>>> throttling_;
  // Handed out until cleaned. Shared only so that an engine call waiting on a lock
  // of one cleaned meanwhile keeps it alive until it lets go.
  std::shared_ptr<CThreadSafePtrList> sequenceNumberList_;
  std::shared_ptr<CThreadSafeHash> throttlingTable_;
  // Last: destroyed first, so its thread is joined before the state goes.
  EngineEventQueue events_{[this](EngineEvent& event) { Deliver(event); }};
};
