#include "foundation/CDrainer.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>

#include "foundation/BoundedText.h"
#include "foundation/CUtilityManager.h"
#include "foundation/ErrorReport.h"
#include "foundation/LogTime.h"
#include "foundation/StandardError.h"
#include "foundation/ThreadInfoRecord.h"
#include "platform/AppendFile.h"
#include "platform/Clock.h"
#include "platform/CurrentThread.h"
#include "platform/WaitService.h"

namespace {
constexpr const char* kClassName = "CDrainer";
constexpr auto kServeInterval = std::chrono::milliseconds(10);
// The drainer whose worker runs on this thread, if any.
thread_local const CDrainer* t_pcWorkerOf = nullptr;
}  // namespace

CDrainer::~CDrainer() {
  CleanUp();
  // A subclass that forgot ShutDown still must not leave a thread behind.
  if (!m_cThread.joinable()) return;
  m_bStopRequest.store(true);
  m_cWakeUp.Set();
  m_cThread.join();
}

void CDrainer::ShutDown() {
  if (IsFrameworkStarted()) ResetDrainerFramework();
  while (!IsStoreEmpty()) DeleteSpecificMessage(RemoveFromStore());
}

ResultRecord CDrainer::CreateDrainerFramework(const std::string& name, std::int32_t priority) {
  (void)priority;  // Linux threads run at the default priority without privileges.
  ErrorReport report(kClassName, "CreateDrainerFramework");
  if (!ErrorReport::HasFrontEnd()) return MakeResult(-1);
  if (IsFrameworkStarted()) {
    report.Report(-9969, SEVERITY_NORMAL, "Drainer framework.");
    return MakeResult(-1);
  }
  if (m_cThread.joinable()) m_cThread.join();  // a worker ended by a failed stop
  m_cWakeUp.Reset();
  m_cWorkerRunning.Reset();
  m_cWorkerEnded.Reset();
  m_bStopRequest.store(false);
  m_strName = name;
  try {
    m_cThread = std::thread(&CDrainer::DrainerProc, this);
  } catch (const std::system_error& error) {
    report.Report(-9995, SEVERITY_VERY_HIGH, {}, static_cast<std::uint32_t>(error.code().value()));
    return MakeResult(-1, static_cast<std::uint32_t>(error.code().value()));
  }
  // The worker publishes its id before it first waits.
  m_cWorkerRunning.Wait();
  // Messages left by an earlier worker set no wake-up when they were added, and a
  // message added to a store that is not empty sets none either.
  if (!IsStoreEmpty()) ResumeDrainer();
  ReportThreadState(THREAD_STATE_CREATED, true);
  ReportThreadState(THREAD_STATE_QUEUE_CREATED, true);
  SetFrameworkStartedFlag();
  return MakeResult(0);
}

ResultRecord CDrainer::StartDrainer() {
  ErrorReport report(kClassName, "StartDrainer");
  if (!ErrorReport::HasFrontEnd()) return MakeResult(-1);
  std::lock_guard lock(m_csStatus);
  const std::int32_t status = m_lStatus.load();
  if (status == 1) {
    report.Report(-9959, SEVERITY_HIGH);
    return MakeResult(0);
  }
  if (status != 0) {
    report.Report(ERROR_CODE_PENDING, SEVERITY_HIGH);
    return MakeResult(-1);
  }
  if (!Succeeded(SetDrainerStatusFlag())) {
    report.Report(-9954, SEVERITY_HIGH);
    return MakeResult(-1);
  }
  // Messages stored before the start are waiting for this wake-up.
  if (!IsStoreEmpty()) ResumeDrainer();
  return MakeResult(0);
}

StatusWord CDrainer::ResetDrainer() {
  ErrorReport report(kClassName, "ResetDrainer");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  std::lock_guard lock(m_csStatus);
  if (m_lStatus.load() != 1) {
    report.Report(-9958, SEVERITY_HIGH);
    return STATUS_FAILED;
  }
  if (m_lStatus.fetch_sub(1) - 1 != 0) {
    report.Report(-9955, SEVERITY_HIGH);
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

ResultRecord CDrainer::AddToStore(void* message, std::int16_t priority) {
  ErrorReport report(kClassName, "AddToStore");
  if (!ErrorReport::HasFrontEnd()) return MakeResult(-1);
  if (message == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH);
    return MakeResult(-1);
  }
  std::lock_guard lock(m_csStore);
  if (m_cStore.empty()) {
    m_cStore.push_back(message);
    ResumeDrainer();
  } else if (priority == 1) {
    m_cStore.push_front(message);
  } else {
    m_cStore.push_back(message);
  }
  return MakeResult(0);
}

void* CDrainer::RemoveFromStore() {
  std::lock_guard lock(m_csStore);
  if (m_cStore.empty()) {
    ErrorReport report(kClassName, "RemoveFromStore");
    report.Report(-9953, SEVERITY_VERY_HIGH);
    return nullptr;
  }
  void* message = m_cStore.front();
  m_cStore.pop_front();
  return message;
}

std::int32_t CDrainer::IsStoreEmpty() {
  std::lock_guard lock(m_csStore);
  return m_cStore.empty() ? 1 : 0;
}

std::uint32_t CDrainer::GetStoreSize() {
  std::lock_guard lock(m_csStore);
  return static_cast<std::uint32_t>(m_cStore.size());
}

StatusWord CDrainer::PauseDrainer() {
  // An infinite wait on our own event can only end signalled.
  m_cWakeUp.Wait();
  return STATUS_OK;
}

StatusWord CDrainer::ResumeDrainer() {
  m_cWakeUp.Set();
  return STATUS_OK;
}

void CDrainer::ResetDrainerFramework() {
  ErrorReport report(kClassName, "ResetDrainerFramework");
  std::unique_lock framework(m_csFramework);
  if (!IsFrameworkStarted()) {
    report.Report(-9965, SEVERITY_HIGH);
    return;
  }
  if (t_pcWorkerOf == this) {
    // The worker cannot wait for itself to end.
    report.Report(-9989, SEVERITY_HIGH, {}, static_cast<std::uint32_t>(EDEADLK));
    return;
  }
  if (m_cResetter != std::thread::id()) {
    // A reset is already ending the worker; it alone joins. The same thread entered
    // again from its own wait (the interface serving a message that resets too)
    // cannot wait for that reset to finish, only for the worker to end.
    Event& ended =
        m_cResetter == std::this_thread::get_id() ? m_cWorkerEnded : m_cResetDone;
    framework.unlock();
    while (!ended.Wait(kServeInterval)) ServeWhileWaiting();
    return;
  }
  if (m_cThread.joinable()) {
    m_cResetter = std::this_thread::get_id();
    m_cResetDone.Reset();
    framework.unlock();
    const std::uint32_t threadId = m_ulThreadId.load();
    std::printf("Drainier thread about to be terminated with ID : %ld\r\n",
                static_cast<long>(threadId));
    std::fflush(stdout);
    m_bStopRequest.store(true);
    m_cWakeUp.Set();
    while (!m_cWorkerEnded.Wait(kServeInterval)) ServeWhileWaiting();
    m_cThread.join();
    ReportThreadState(THREAD_STATE_TERMINATED, false);
    framework.lock();
  }
  ResetFrameworkStartedFlag();
  m_cResetter = std::thread::id();
  m_cResetDone.Set();
}

StatusWord CDrainer::SetDrainerStatusFlag() {
  std::lock_guard lock(m_csStatus);
  if (m_lStatus.fetch_add(1) + 1 == 1) return STATUS_OK;
  ErrorReport report(kClassName, "SetDrainerStatusFlag");
  report.Report(-9956, SEVERITY_HIGH);
  return STATUS_FAILED;
}

std::uint32_t CDrainer::IsFrameworkStarted() {
  std::lock_guard lock(m_csFramework);
  return m_ulFrameworkStarted;
}

StatusWord CDrainer::SetFrameworkStartedFlag() {
  std::lock_guard lock(m_csFramework);
  if (IsFrameworkStarted()) {
    ErrorReport report(kClassName, "SetFrameworkStartedFlag");
    report.Report(-9963, SEVERITY_NORMAL);
    return STATUS_FAILED;
  }
  m_ulFrameworkStarted = 1;
  return STATUS_OK;
}

StatusWord CDrainer::ResetFrameworkStartedFlag() {
  std::lock_guard lock(m_csFramework);
  if (!IsFrameworkStarted()) {
    ErrorReport report(kClassName, "ResetFrameworkStartedFlag");
    report.Report(-9962, SEVERITY_NORMAL);
    return STATUS_FAILED;
  }
  m_ulFrameworkStarted = 0;
  return STATUS_OK;
}

int CDrainer::DrainerProc(CDrainer* drainer) {
  if (drainer == nullptr) {
    ErrorReport report(kClassName, "DrainerProc");
    report.Report(-9950, SEVERITY_VERY_HIGH, "Parameter null.");
    return 0;
  }
  t_pcWorkerOf = drainer;
  drainer->m_ulThreadId.store(CurrentThreadId());
  drainer->m_cWorkerRunning.Set();
  drainer->PauseDrainer();
  while (!drainer->m_bStopRequest.load()) {
    try {
      // Until the drainer is started, messages stay stored: a queued Start must
      // never vanish. StartDrainer wakes the worker for them.
      if (drainer->IsStoreEmpty() || drainer->GetDrainerStatus() != 1) {
        drainer->PauseDrainer();
        continue;
      }
      void* message = drainer->RemoveFromStore();
      if (message == nullptr) {
        ErrorReport report(kClassName, "DrainerProc");
        report.Report(-9950, SEVERITY_VERY_HIGH, "Message removed null.");
        continue;
      }
      drainer->ProcessMessage(message);
    } catch (...) {
      drainer->WriteExceptionLine();
    }
  }
  drainer->m_cWorkerEnded.Set();
  return 0;
}

void CDrainer::ProcessMessage(void* message) {
  try {
    DoSpecificProcessing(message);
  } catch (...) {
    WriteExceptionLine();
  }
  // Released even when processing threw: nobody else holds it any more.
  try {
    DeleteSpecificMessage(message);
  } catch (...) {
    WriteExceptionLine();
  }
}

void CDrainer::WriteExceptionLine() {
  const std::optional<LocalTime> local = LocalNow();
  const long year = local ? local->year : -1;
  const long month = local ? local->month : -1;
  const long day = local ? local->day : -1;
  char fileName[64];
  std::snprintf(fileName, sizeof fileName, "%0*ld%0*ld%0*ld%s", 4, year, 2, month, 2, day,
                "Exception.txt");
  const std::string time = FormatTimeField(local) + " | ";
  char line[100];
  std::snprintf(line, sizeof line, "%s \t %s::DrainerProc \n", time.c_str(), m_strName.c_str());
  std::string_view text(line);
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);

  // The exception file has nowhere to report its own failures but standard error.
  AppendFile file;
  if (!file.Open(fileName) || !file.AppendLine(text)) {
    const std::string reason = !file.Refusal().empty()
                                   ? "refused, " + std::string(file.Refusal())
                                   : SystemErrorText(static_cast<std::uint32_t>(file.LastError()));
    TellStandardError(std::string("Exception file ") + fileName + ": " + reason +
                      "; an exception line is lost.");
  }
}

void CDrainer::ReportThreadState(std::uint32_t state, bool withName) {
  CUtilityManager* frontEnd = m_pcUtilityManager.load();
  if (frontEnd == nullptr) return;
  ThreadInfoRecord record;
  record.threadId = m_ulThreadId.load();
  record.time = static_cast<std::uint32_t>(NowSeconds());
  record.kind = THREAD_KIND_DRAINER;
  record.state = state;
  if (withName) CopyBoundedText(record.name, m_strName);
  frontEnd->LogThreadInformation(&record);
}
