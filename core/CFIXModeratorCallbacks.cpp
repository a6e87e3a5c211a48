// The moderator's bridges: its status lines, the registration of the engine's
// callbacks and the callbacks themselves, which hand every report over to the
// interface without waiting for it, and the posted dealer events on their way in.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <shared_mutex>

#include "core/CFIXModerator.h"
#include "core/CFIXConnectionInfoManager.h"
#include "core/CStatusLineHub.h"
#include "engine/EngineMessages.h"
#include "engine/Pelgrane.h"
#include "foundation/BoundedText.h"
#include "foundation/ErrorReport.h"

namespace {

constexpr const char* kClassName = "CFIXModerator";
constexpr std::size_t kErrorTextLength = 256;

// Callbacks hold it shared while they use the moderator; the moderator's clean-up
// holds it alone while it withdraws itself from m_pcFIXModerator.
std::shared_mutex& CallbackGate() {
  static std::shared_mutex gate;
  return gate;
}

// The callbacks and the posted events run once per engine event: their record is
// built only when there is a failure to log.
void LogFailure(const char* functionName, std::int32_t code, std::int32_t severity,
                const char* text) {
  ErrorReport report(kClassName, functionName);
  report.Report(code, severity, text);
}

// Logs what escaped a callback. Nothing may leave it: a second failure while
// logging (memory gone) leaves only the answer to say what happened.
void LogEscapedException(const char* functionName, const char* what) noexcept {
  try {
    ErrorReport report(kClassName, functionName);
    report.ReportFormatted(-10000, SEVERITY_HIGH, 0, "Exception in engine callback: %s", what);
  } catch (...) {
  }
}

// The engine calls through its C interface, where an exception would end the
// process: each callback's body runs here, and whatever it throws becomes a logged
// failure answered to the engine.
template <class Body>
StatusWord AtEngineBoundary(const char* functionName, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    LogEscapedException(functionName, error.what());
  } catch (...) {
    LogEscapedException(functionName, "unknown exception");
  }
  return STATUS_FAILED;
}

}  // namespace

std::unique_lock<std::shared_mutex> CFIXModerator::LockOutCallbacks() {
  return std::unique_lock<std::shared_mutex>(CallbackGate());
}

StatusWord CFIXModerator::DisplayInListView(const std::string& text, int logFlag, int statusType) {
  CStatusLineHub* hub = m_stOperatorInterface.statusLineHub;
  if (hub == nullptr) return STATUS_FAILED;
  return hub->DisplayStatusStringInListView(text, logFlag, statusType);
}

StatusWord CFIXModerator::DisplayStatusString(std::string text, int statusType) {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  const int type = statusType == 2 || statusType == 3 ? statusType : -1;
  return DisplayInListView(text, 1, type);
}

void CFIXModerator::DatabaseDisplay::DisplayStatusString(const std::string& text,
                                                         std::int32_t statusType) {
  moderator_.DisplayStatusString(text, statusType);
}

void CFIXModerator::DatabaseDisplay::DisplayStatusStringInListView(const std::string& text,
                                                                   std::int32_t logFlag,
                                                                   std::int32_t statusType) {
  moderator_.DisplayInListView(text, logFlag, statusType);
}

StatusWord CFIXModerator::InitialiseFIXEngineCallBack() {
  ErrorReport report(kClassName, "InitialiseFIXEngineCallBack");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  StatusWord result = SetErrorCallbackFunction(&CFIXModerator::ProcessErrorInfoInGUI);
  if (result == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_HIGH, "SetErrorCallbackFunction failed.");
    return result;
  }
  result = SetInformationCallbackFunction(&CFIXModerator::InformationReceived);
  if (result == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_HIGH, "SetInformationCallbackFunction failed.");
    return result;
  }
  result = SetVerInformationCallbackFunction(&CFIXModerator::VerInformationReceived);
  if (result == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_HIGH, "SetVerInformationCallbackFunction failed.");
    return result;
  }
  result = SetNonTransRecoveryInformationCallbackFunction(&CFIXModerator::RecoveryInformationReceived);
  if (result == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_HIGH, "SetNonTransRecoveryInformationCallbackFunction failed.");
  }
  return result;
}

StatusWord CFIXModerator::ProcessErrorInfoInGUI(RenderInfoInGUIMsg* message, int size) noexcept {
  return AtEngineBoundary("ProcessErrorInfoInGUI", [&] { return ShowEngineError(message, size); });
}

StatusWord CFIXModerator::ShowEngineError(RenderInfoInGUIMsg* message, int size) {
  ErrorReport report(kClassName, "ProcessErrorInfoInGUI");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (message == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "Parameter RenderInfoInGUIMsg null.");
    return STATUS_FAILED;
  }
  if (size != static_cast<int>(sizeof(RenderInfoInGUIMsg))) {
    report.Report(-10000, SEVERITY_HIGH, "size mismatch.");
    return STATUS_FAILED;
  }
  std::int16_t statusType = 0;
  std::memcpy(&statusType, reinterpret_cast<const char*>(message) +
                               offsetof(RenderInfoInGUIMsg, statusType),
              sizeof statusType);
  if (statusType < 1 || statusType > 3) return STATUS_OK;
  const char* text = reinterpret_cast<const char*>(message) + offsetof(RenderInfoInGUIMsg, text);
  const std::string line(text, strnlen(text, kErrorTextLength));
  std::shared_lock gate(CallbackGate());
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_FAILED;
  return moderator->DisplayInListView(line, 0, statusType);
}

StatusWord CFIXModerator::InformationReceived(char* record, int size) noexcept {
  return AtEngineBoundary("InformationReceived", [&] { return PassInformationOn(record, size); });
}

StatusWord CFIXModerator::PassInformationOn(char* record, int size) {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (record == nullptr) {
    LogFailure("InformationReceived", -9950, SEVERITY_HIGH, "InfoMessage NULL.");
    return STATUS_FAILED;
  }
  std::shared_lock gate(CallbackGate());
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_FAILED;
  if (moderator->ProcessInformationReceived(record, size) == STATUS_FAILED) {
    LogFailure("InformationReceived", -10000, SEVERITY_HIGH, "ProcessInformationReceived failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::ProcessInformationReceived(char* record, int size) {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (record == nullptr) {
    LogFailure("ProcessInformationReceived", -9950, SEVERITY_VERY_HIGH, "Parameter NULL");
    return STATUS_FAILED;
  }
  PostedMessage posted{.message = WM_CONNECT_EVENT_INFO,
                       .record = std::make_unique<InfoMessage>(),
                       .lParam = static_cast<std::intptr_t>(size)};
  // A negative size counts as a large one.
  const std::size_t length =
      size < 0 ? sizeof(InfoMessage) : std::min<std::size_t>(size, sizeof(InfoMessage));
  std::memcpy(static_cast<void*>(posted.record.get()), record, length);

  switch (static_cast<std::int16_t>(posted.record->header.code)) {
    case INFO_TYPE_BCAST_CONNECT:
      posted.message = WM_BCAST_CONNECT_INFO;
      break;
    case INFO_TYPE_NEWS_BCAST_CONNECT:
      posted.message = WM_NEWS_BCAST_CONNECT_INFO;
      break;
    case INFO_TYPE_OMS_CONNECT:
      posted.message = WM_OMS_CONNECT_INFO;
      break;
    case INFO_TYPE_FIX_ENGINE_STOPPED:
      posted.record.reset();
      posted.message = WM_FIX_ENGINE_STOPPED;
      posted.lParam = 0;
      break;
    default: {
      UIConnectionStatus& connection = posted.record->connection;
      if (connection.flag == INFO_SESSION_MODE_ON) m_ulSessionModeFlag.store(1);
      if (connection.flag == INFO_SESSION_MODE_OFF) m_ulSessionModeFlag.store(0);
      connection.flag = 1;
      break;
    }
  }
  // The event is keyed in the mode of its arrival, its own marker applied, however
  // long it waits in the interface's queue behind later markers.
  posted.sessionMode = static_cast<std::uint16_t>(m_ulSessionModeFlag.load());
  // A refused post leaves the record with `posted`, which frees it here.
  PostToMainWindow(std::move(posted));
  return STATUS_OK;
}

StatusWord CFIXModerator::ProcessPostedInformation(std::unique_ptr<InfoMessage> message,
                                                   std::uint32_t size, std::uint16_t sessionMode) {
  // Its lines carry the name of the step it hands on to.
  const char* const functionName = "ProcessInformationReceived";
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (!message) {
    LogFailure(functionName, -9950, SEVERITY_VERY_HIGH, "Parameter NULL");
    return STATUS_FAILED;
  }
  if (!m_pcConnectionInfoManager) {
    LogFailure(functionName, -9950, SEVERITY_VERY_HIGH, "FIXConnectionInfoManager null");
    return STATUS_FAILED;
  }
  const StatusWord result = m_pcConnectionInfoManager->ProcessInformationReceived(
      std::move(message), static_cast<int>(size), sessionMode);
  if (result == STATUS_FAILED) {
    LogFailure(functionName, -10000, SEVERITY_VERY_HIGH, "ProcessInformationReceived failed");
    return STATUS_FAILED;
  }
  return result;
}

StatusWord CFIXModerator::VerInformationReceived(const char* version, int size) noexcept {
  return AtEngineBoundary("VerInformationReceived", [&] { return PassVersionOn(version, size); });
}

StatusWord CFIXModerator::PassVersionOn(const char* version, int size) {
  ErrorReport report(kClassName, "VerInformationReceived");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (version == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "InfoMessage NULL.");
    return STATUS_FAILED;
  }
  std::shared_lock gate(CallbackGate());
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_OK;
  CMainFrameEntryPoints* frame = moderator->m_stOperatorInterface.mainFrame;
  if (frame == nullptr) return STATUS_OK;
  // Never past the size the engine passed, nor past the text's own end.
  const std::size_t bound = size > 0 ? static_cast<std::size_t>(size) : 0;
  frame->SetApplicationTitle(std::string(version, strnlen(version, bound)));
  return STATUS_OK;
}

StatusWord CFIXModerator::RecoveryInformationReceived(short code) noexcept {
  return AtEngineBoundary("RecoveryInformationReceived", [&] { return PassRecoveryCodeOn(code); });
}

StatusWord CFIXModerator::PassRecoveryCodeOn(short code) {
  std::shared_lock gate(CallbackGate());
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_OK;
  if (CMainFrameEntryPoints* frame = moderator->m_stOperatorInterface.mainFrame) {
    frame->DisableNonTransactionalRecoveryMenu(code);
  }
  return STATUS_OK;
}
