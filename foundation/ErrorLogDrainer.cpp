/*
 * Writes queued texts to a log file that others supply and that this class never deletes.
 * MakeMessage allocates each text, DoSpecificProcessing appends it and DeleteSpecificMessage frees
 * it. One section guards the file pointer and the file's use here, so a file can be set or closed
 * between two lines but not during one.
 */
#include "foundation/ErrorLogDrainer.h"

#include <memory>
#include <mutex>
#include <string>

#include "foundation/ErrorReport.h"

namespace {
constexpr const char* kClassName = "ErrorLogDrainer";
}

ErrorLogDrainer::ErrorLogDrainer() { InitializeDataMember(); }

ErrorLogDrainer::~ErrorLogDrainer() {
  // Called here because this class's overrides and members still exist; from the base destructor,
  // virtual calls would no longer reach them.
  ShutDown();
  CleanUp();
}

void* ErrorLogDrainer::MakeMessage(std::string_view text) {
  return std::make_unique<std::string>(text).release();  // owned by the drainer from here
}

ResultRecord ErrorLogDrainer::DoSpecificProcessing(void* message) {
  if (message == nullptr) {
    ErrorReport report(kClassName, "DoSpecificProcessing");
    report.Report(-9950, SEVERITY_HIGH, "Message para null");
    return MakeResult(-1);
  }
  std::lock_guard lock(m_csFile);
  // Disabled or without a file, the text is dropped and still counts as success.
  if (m_ulEnabled.load() == 0 || m_pcLogFile == nullptr) return MakeResult(0);
  if (!m_pcLogFile->AppendLine(*static_cast<const std::string*>(message))) {
    const int error = m_pcLogFile->LastError();
    // After a failed append the file stays closed, so later texts fail too until it is opened
    // again.
    m_pcLogFile->Close();
    return MakeResult(-1, static_cast<std::uint32_t>(error));
  }
  return MakeResult(0);
}

void ErrorLogDrainer::DeleteSpecificMessage(void* message) {
  if (message == nullptr) {
    ErrorReport report(kClassName, "DeleteSpecificMessage");
    report.Report(-9950, SEVERITY_HIGH, "Paramter null");
    return;
  }
  // Frees the text on return; the type must match the std::string that MakeMessage allocated.
  std::unique_ptr<std::string> text(static_cast<std::string*>(message));
}

void ErrorLogDrainer::SetLogFile(AppendFile* file) {
  std::lock_guard lock(m_csFile);
  m_pcLogFile = file;
}

void ErrorLogDrainer::CloseLogFile() {
  std::lock_guard lock(m_csFile);
  if (m_pcLogFile != nullptr) m_pcLogFile->Close();
}

StatusWord ErrorLogDrainer::InitializeDataMember() {
  ErrorReport report(kClassName, "InitializeDataMember");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  return STATUS_OK;
}

StatusWord ErrorLogDrainer::CleanUp() {
  ErrorReport report(kClassName, "CleanUp");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  return STATUS_OK;
}
