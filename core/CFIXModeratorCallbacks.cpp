// The moderator's bridges: its status lines, the registration of the engine's
// callbacks and the callbacks themselves, which hand every report over to the
// interface without waiting for it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <shared_mutex>

#include "core/CFIXModerator.h"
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

StatusWord CFIXModerator::ProcessErrorInfoInGUI(RenderInfoInGUIMsg* message, int size) {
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

StatusWord CFIXModerator::InformationReceived(char* record, int size) {
  ErrorReport report(kClassName, "InformationReceived");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (record == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "InfoMessage NULL.");
    return STATUS_FAILED;
  }
  std::shared_lock gate(CallbackGate());
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_FAILED;
  if (moderator->ProcessInformationReceived(record, size) == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_HIGH, "ProcessInformationReceived failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::ProcessInformationReceived(char* record, int size) {
  ErrorReport report(kClassName, "ProcessInformationReceived");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (record == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "Parameter NULL");
    return STATUS_FAILED;
  }
  auto copy = std::make_unique<InfoMessage>();
  const std::size_t length =
      size < 0 ? sizeof(InfoMessage) : std::min<std::size_t>(size, sizeof(InfoMessage));
  std::memcpy(static_cast<void*>(copy.get()), record, length);

  std::uint16_t code = 0;
  std::memcpy(&code, copy.get(), sizeof code);
  std::uint32_t message = WM_CONNECT_EVENT_INFO;
  switch (static_cast<std::int16_t>(code)) {
    case INFO_TYPE_BCAST_CONNECT:
      message = WM_BCAST_CONNECT_INFO;
      break;
    case INFO_TYPE_NEWS_BCAST_CONNECT:
      message = WM_NEWS_BCAST_CONNECT_INFO;
      break;
    case INFO_TYPE_OMS_CONNECT:
      message = WM_OMS_CONNECT_INFO;
      break;
    case INFO_TYPE_FIX_ENGINE_STOPPED:
      copy.reset();
      PostToMainWindow(WM_FIX_ENGINE_STOPPED, 0, 0);
      return STATUS_OK;
    default: {
      // The mode is switched before the event is posted, so it is applied in it.
      constexpr std::size_t kFlagOffset = 111;
      std::uint32_t flag = 0;
      auto* bytes = reinterpret_cast<unsigned char*>(copy.get());
      std::memcpy(&flag, bytes + kFlagOffset, sizeof flag);
      if (flag == INFO_SESSION_MODE_ON) m_ulSessionModeFlag.store(1);
      if (flag == INFO_SESSION_MODE_OFF) m_ulSessionModeFlag.store(0);
      flag = 1;
      std::memcpy(bytes + kFlagOffset, &flag, sizeof flag);
      break;
    }
  }
  // Once posted, the copy belongs to the main window's handler.
  if (PostToMainWindow(message, reinterpret_cast<std::uintptr_t>(copy.get()), size)) {
    copy.release();
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::VerInformationReceived(const char* version, int /*size*/) {
  ErrorReport report(kClassName, "VerInformationReceived");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (version == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "InfoMessage NULL.");
    return STATUS_FAILED;
  }
  std::shared_lock gate(CallbackGate());
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_OK;
  auto text = std::make_unique<std::string>(version);
  // Once posted, the text belongs to the main window's handler.
  if (moderator->PostToMainWindow(WM_ENGINE_VERSION_INFO,
                                  reinterpret_cast<std::uintptr_t>(text.get()), 0)) {
    text.release();
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::RecoveryInformationReceived(short code) {
  std::shared_lock gate(CallbackGate());
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_OK;
  moderator->PostToMainWindow(WM_NON_TRANS_RECOVERY_INFO,
                              static_cast<std::uintptr_t>(static_cast<std::uint16_t>(code)), 0);
  return STATUS_OK;
}
