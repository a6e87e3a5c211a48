// CDrainer: a named worker thread that runs queued work one message at a time.
// Producers put message pointers into the store (priority 1 to the front, anything
// else to the back); the worker hands each to the subclass to process and then to
// release. Messages are processed only while the drainer is started; until then
// they wait in the store. The owner's thread creates, starts and stops the worker;
// any thread may add messages. A subclass's destructor calls ShutDown().
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>

#include "foundation/ResultRecord.h"
#include "foundation/StatusWord.h"
#include "platform/CriticalSection.h"
#include "platform/Event.h"

class CDrainer {
 public:
  CDrainer() = default;
  virtual ~CDrainer();
  CDrainer(const CDrainer&) = delete;
  CDrainer& operator=(const CDrainer&) = delete;

  // Processes one message on the worker thread.
  virtual ResultRecord DoSpecificProcessing(void* message) = 0;
  // Releases one message; every message the store took ends here exactly once.
  virtual void DeleteSpecificMessage(void* message) = 0;

  // Creates the wake-up event and the worker thread; returns once the worker runs.
  ResultRecord CreateDrainerFramework(const std::string& name, std::int32_t priority);
  // Moves the status from 0 to 1, so that stored messages are processed.
  ResultRecord StartDrainer();
  // Moves the status from 1 back to 0.
  StatusWord ResetDrainer();
  // Stores a message; on success the drainer owns it until it is released.
  ResultRecord AddToStore(void* message, std::int16_t priority);
  // Takes the front message; null when the store is empty.
  void* RemoveFromStore();
  std::int32_t IsStoreEmpty();
  std::uint32_t GetStoreSize();
  // Waits for the wake-up event (worker thread).
  StatusWord PauseDrainer();
  // Sets the wake-up event.
  StatusWord ResumeDrainer();
  // Stops the worker after the message in hand and waits for it; the store keeps
  // the messages behind it. May be entered again while a reset waits, from its own
  // wait service or from another thread: every call returns once the worker has
  // ended, and only the first joins it.
  void ResetDrainerFramework();

  StatusWord SetDrainerStatusFlag();
  std::int32_t GetDrainerStatus() const { return m_lStatus.load(); }
  std::uint32_t IsFrameworkStarted();
  StatusWord SetFrameworkStartedFlag();
  StatusWord ResetFrameworkStartedFlag();
  std::uint32_t GetThreadId() const { return m_ulThreadId.load(); }

  // The worker loop; 0 when it ends.
  static int DrainerProc(CDrainer* drainer);

 protected:
  // Stops a running worker and releases every message still stored. The base
  // destructor cannot reach DeleteSpecificMessage, so subclass destructors call this.
  void ShutDown();
  // The framework's own clean-up, run by the destructor: it holds nothing to release.
  void CleanUp() {}

 private:
  void ProcessMessage(void* message);
  void WriteExceptionLine();
  void ReportThreadState(std::uint32_t state, bool withName);

  Event m_cWakeUp{Event::Mode::AutoReset};
  Event m_cWorkerRunning{Event::Mode::ManualReset};
  Event m_cWorkerEnded{Event::Mode::ManualReset};
  std::atomic<std::uint32_t> m_ulThreadId{0};
  std::thread m_cThread;
  std::string m_strName;  // written only while no worker runs
  std::atomic<std::int32_t> m_lStatus{0};
  CCriticalSection m_csStatus;
  std::deque<void*> m_cStore GUARDED_BY(m_csStore);
  CCriticalSection m_csStore;
  CCriticalSection m_csFramework;
  std::uint32_t m_ulFrameworkStarted GUARDED_BY(m_csFramework) = 0;
  // The thread whose reset is ending the worker; set when it has finished.
  std::thread::id m_cResetter GUARDED_BY(m_csFramework);
  Event m_cResetDone{Event::Mode::ManualReset};
  std::atomic<bool> m_bStopRequest{false};
};
