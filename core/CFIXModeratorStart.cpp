// The moderator's requests: queueing them on the worker, the start checks with the
// two queue probes, the engine's initialisation, start and stop.
#include <cstdio>
#include <memory>
#include <string_view>

#include "core/AncillaryRequest.h"
#include "core/CAncillaryDrainer.h"
#include "core/CFIXModerator.h"
#include "core/CMSMQHandler.h"
#include "engine/Pelgrane.h"
#include "foundation/BoundedText.h"
#include "foundation/ErrorReport.h"
#include "foundation/TextFormat.h"

namespace {

// Takes operator requests over to a worker and holds the steps of a gateway start. QueueRequest
// puts a small request object into the drainer's store, which must have been created and started
// first. ProcessStartFIXGateway then checks both databases, the machine and the message queues,
// while separate methods pass the engine its database details, start it and stop it.
// m_ulGatewayState ties these together: a Start is accepted only from idle. Progress and failures
// go to the operator as status lines and posted messages, so no step waits for an answer.
constexpr const char* kClassName = "CFIXModerator";
constexpr int kStatusTypeNone = -1;
constexpr int kStatusTypeAgent = 2;
constexpr std::size_t kQueuePathLength = 256;

// "OpenQueue ... fails for '<path>' - '<path>', error = 0x.... Error String -: <text>"
std::string QueueFailureText(const char* opening, const std::string& path,
                             const CMSMQHandler& handler) {
  // The cast through 32 unsigned bits keeps a negative code at eight hex digits where long is
  // wider: -1 prints as 0xffffffff.
  return FormatText("%s fails for '%s' - '%s', error = %#lx. Error String -: %s", opening,
                path.c_str(), path.c_str(),
                static_cast<unsigned long>(static_cast<std::uint32_t>(handler.GetErrorCode())),
                handler.GetErrorText());
}

}  // namespace

StatusWord CFIXModerator::QueueRequest(std::uint32_t code) {
  // `code` indexes this table directly, so callers must pass one of the four request codes, and
  // those must be numbered 0 to 3 in this order. A new code needs its name added here.
  static constexpr const char* kFunctionNames[] = {
      "OnStartFIXGateway", "OnStartTransRecovery", "OnStartNonTransRecovery",
      "OnFetchNonTransRecoverySysConfiguration"};
  ErrorReport report(kClassName, kFunctionNames[code]);
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  // Tested before the state is touched, so a missing drainer leaves an idle gateway idle.
  if (!m_pcAncillaryDrainer) {
    report.Report(-9950, SEVERITY_HIGH, "AncillaryDrainer null.");
    return STATUS_FAILED;
  }
  // The other three requests skip this step: they neither depend on the state nor change it.
  if (code == ANCILLARY_START_GATEWAY) {
    // A Start is taken only from idle, in one step, so a refused one (a second
    // Start, a Start after Stop) leaves the state as it was.
    std::uint32_t expected = GATEWAY_STATE_IDLE;
    if (!m_ulGatewayState.compare_exchange_strong(expected, GATEWAY_STATE_STARTING)) {
      return STATUS_FAILED;
    }
  }
  // Until `release` below, the unique_ptr frees the request on the refusing return.
  auto request = std::make_unique<AncillaryRequest>();
  request->code = code;
  // After Stop the worker has ended: a request stored now would never run, so it
  // is refused like one the store does not take.
  if (!m_pcAncillaryDrainer->IsFrameworkStarted() ||
      !m_pcAncillaryDrainer->AddToStore(request.get(), 0).Succeeded()) {
    report.Report(-9950, SEVERITY_HIGH, "AddToStore Failed.");
    return STATUS_FAILED;
  }
  // The worker owns the stored request and releases it in DeleteSpecificMessage.
  request.release();
  // STATUS_OK means the request was stored, not that its work has been done or has succeeded.
  return STATUS_OK;
}

StatusWord CFIXModerator::OnStartFIXGateway() { return QueueRequest(ANCILLARY_START_GATEWAY); }
StatusWord CFIXModerator::OnStartTransRecovery() { return QueueRequest(ANCILLARY_TRANS_RECOVERY); }
StatusWord CFIXModerator::OnStartNonTransRecovery() {
  return QueueRequest(ANCILLARY_NON_TRANS_RECOVERY);
}
StatusWord CFIXModerator::OnFetchNonTransRecoverySysConfiguration() {
  return QueueRequest(ANCILLARY_FETCH_NON_TRANS_RECOVERY_CONFIG);
}

StatusWord CFIXModerator::CreateNStartAncillaryDrainerFramework() {
  ErrorReport report(kClassName, "CreateNStartAncillaryDrainerFramework");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (!m_pcAncillaryDrainer) {
    report.Report(-9950, SEVERITY_HIGH, "AncillaryDrainer null.");
    return STATUS_FAILED;
  }
  // The framework has to exist before it can be started, so a failed creation returns without
  // trying StartDrainer.
  if (!m_pcAncillaryDrainer->CreateDrainerFramework("FIXGateway", 0).Succeeded()) {
    report.Report(-10000, SEVERITY_HIGH, "CreateDrainerFramework failed.");
    return STATUS_FAILED;
  }
  // QueueRequest depends on this step: it refuses requests as long as IsFrameworkStarted answers
  // no.
  if (!m_pcAncillaryDrainer->StartDrainer().Succeeded()) {
    report.Report(-10000, SEVERITY_HIGH, "StartDrainer failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::ResetAncillaryDrainerFramework() {
  ErrorReport report(kClassName, "ResetAncillaryDrainerFramework");
  if (!m_pcAncillaryDrainer) {
    // A missing front end silences only the log line; the answer is STATUS_FAILED either way.
    if (ErrorReport::HasFrontEnd()) report.Report(-9950, SEVERITY_HIGH, "AncillaryDrainer null.");
    return STATUS_FAILED;
  }
  // Whatever the front end: the clean-up deletes what a request in hand works on
  // only once this has returned.
  m_pcAncillaryDrainer->ResetDrainerFramework();
  return STATUS_OK;
}

// Closes the connection but keeps the handler object, which the next start uses for its first
// check. The answer of the close is ignored, and a missing handler is allowed.
void CFIXModerator::RenewDatabaseHandler() {
  if (m_pcDBHandler) m_pcDBHandler->CloseDatabaseConnection();
}

StatusWord CFIXModerator::ProcessStartFIXGateway() {
  ErrorReport report("", "");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  // The common way out of a failed check: it logs, shows the operator a line unless `statusLine`
  // is null, closes the connection and supplies the STATUS_FAILED to return.
  auto fail = [&](std::int32_t code, const char* logText, const char* statusLine) {
    report.Report(code, SEVERITY_HIGH, logText);
    if (statusLine != nullptr) DisplayStatusString(statusLine, kStatusTypeNone);
    // A connection the failed start left open would let the next start skip its logon.
    RenewDatabaseHandler();
    return STATUS_FAILED;
  };
  // `fail` can be used even here, because RenewDatabaseHandler tests the pointer itself.
  if (!m_pcDBHandler) return fail(-9950, "m_pcDBHandler NULL.", nullptr);

  DisplayStatusString("Starting the TARVEN Gateway...", kStatusTypeAgent);
  // Kept in a local because two handlers need it, this one and the one made after the OMS check.
  // The casts turn a negative setting into a large number: -1 becomes 4294967295.
  const auto queryTimeOut =
      static_cast<std::uint32_t>(static_cast<std::int32_t>(m_stApplicationConstants.QueryTimeOutSec));
  m_pcDBHandler->SetQueryTimeOut(queryTimeOut);

  DisplayStatusString("Checking the Database connection for OMS...", kStatusTypeNone);
  constexpr const char* kOmsFailed = "Failed to checking the Database for OMS...";
  // Initialise, open, authenticate: each step relies on the one before, so the first failure ends
  // the start. The TARVEN check below follows the same order.
  if (m_pcDBHandler->InitializeDBHandler(&m_stOMSDatabase) == STATUS_FAILED) {
    return fail(-9950, "InitializeDBHandler failed.", kOmsFailed);
  }
  if (m_pcDBHandler->OpenDatabaseConnection() == STATUS_FAILED) {
    return fail(-9950, "OpenDatabaseConnection failed.", kOmsFailed);
  }
  if (m_pcDBHandler->CheckIfDatabaseExistNAuthenticateDatabaseUser() == STATUS_FAILED) {
    return fail(-9950, "CheckIfDatabaseExistNAuthenticateDatabaseUser failed.", kOmsFailed);
  }
  DisplayStatusString("Database connection check completed for OMS...", kStatusTypeNone);
  // A failed close is logged but does not stop the start, since this handler is replaced right
  // away.
  if (m_pcDBHandler->CloseDatabaseConnection() == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_HIGH, "Closing the OMS DB Connection failed.");
  }

  // The assignment destroys the OMS handler, and with it whatever was set on it. That is why the
  // time-out is given again and the database is initialised afresh below.
  m_pcDBHandler = std::make_unique<CDBHandler>(&m_cDatabaseDisplay);
  m_pcDBHandler->SetQueryTimeOut(queryTimeOut);
  m_pcDBHandler->SetFIXGWId(m_stApplicationConstants.ServerUser.SERVER_UserId);

  DisplayStatusString("Checking the Database connection for TARVEN...", kStatusTypeNone);
  if (m_pcDBHandler->InitializeDBHandler(&m_stGatewayDatabase) == STATUS_FAILED) {
    return fail(-9950, "InitializeDBHandler failed.",
                "Failed to checking the Database for ULMA-TARVEN...");
  }
  constexpr const char* kGatewayFailed = "Failed checking the Database for ULMA-TARVEN...";
  if (m_pcDBHandler->OpenDatabaseConnection() == STATUS_FAILED) {
    return fail(-9950, "OpenDatabaseConnection failed.", kGatewayFailed);
  }
  if (m_pcDBHandler->CheckIfDatabaseExistNAuthenticateDatabaseUser() == STATUS_FAILED) {
    return fail(-9950, "CheckIfDatabaseExistNAuthenticateDatabaseUser failed.", kGatewayFailed);
  }
  DisplayStatusString("Database connection check completed for ULMA-TARVEN...", kStatusTypeNone);

  // This method closes the TARVEN connection only after CheckRecoveryQueues, so this check and the
  // next two come before that close.
  if (FetchPortNIPFromDB() == STATUS_FAILED) {
    return fail(-9924, "Port value fetching from DB failed.", nullptr);
  }
  if (IsFIXMachineIPValid() == STATUS_FAILED) {
    PostMessageBox("Current machine is not mapped to the TARVEN Gateway.", MessageBoxIcon::None);
    report.Report(-9924, SEVERITY_HIGH,
                  "Current machine is not mapped to the TARVEN Gateway (IsFIXMachineIPValid failed).");
    DisplayStatusString("Machine not mapped to the TARVEN Gateway...", kStatusTypeNone);
    // This failure goes further than the others: besides ending the start, it asks the main window
    // to close.
    PostedMessage close;
    close.message = WM_CLOSE;
    PostToMainWindow(std::move(close));
    RenewDatabaseHandler();
    return STATUS_FAILED;
  }
  if (m_pcDBHandler->CheckRecoveryQueues() == STATUS_FAILED) {
    // Posted, not waited for: the worker must not hang on the operator.
    PostMessageBox(
        "Please check the Recovery Queues. There could be pending messages or problem in "
        "reading Recovery Queues.",
        MessageBoxIcon::Exclamation);
    // The connection is closed before the state returns to idle. Idle is the only state from which
    // QueueRequest accepts a Start, so none can be accepted while this connection is still to be
    // closed, and the operator can try again afterwards.
    RenewDatabaseHandler();
    m_ulGatewayState.store(GATEWAY_STATE_IDLE);
    return STATUS_FAILED;
  }
  if (m_pcDBHandler->CloseDatabaseConnection() == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_HIGH, "Closing the ULMA-TARVEN DB Connection failed.");
  }

  DisplayStatusString("Checking the MSMQ path for TARVEN...", kStatusTypeNone);
  const std::string refreshPath(
      FieldText(m_stApplicationConstants.RefreshModeQueuePath).substr(0, kQueuePathLength));
  if (CheckVXMSMQ(refreshPath) == STATUS_FAILED) {
    return fail(-9950, "CheckVXMSMQ failed.", "VX MSMQ Reading Failed...");
  }
  const std::string newsPath(
      FieldText(m_stApplicationConstants.NewsQueuePath).substr(0, kQueuePathLength));
  // Unlike the refresh queue above, the news queue is optional: if it fails, the start still
  // answers STATUS_OK and m_usNewsQueueFlag records 0.
  if (CheckNEWSMSMQ(newsPath) == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_HIGH, "CheckNEWSMSMQ failed.");
    m_usNewsQueueFlag = 0;
  } else {
    m_usNewsQueueFlag = 1;
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::CheckVXMSMQ(std::string path) {
  ErrorReport report(kClassName, "CheckVXMSMQ");
  // With no moderator registered, or no front end, the probe fails without opening the queue or
  // logging anything.
  if (m_pcFIXModerator.load() == nullptr || !ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  // Trimmed first, then cut, so blanks in front do not use up the 256 characters.
  // ProcessStartFIXGateway has already made the same cut, so for its paths only the trimming can
  // still change something.
  path = std::string(TrimBlanks(path)).substr(0, kQueuePathLength);
  CMSMQHandler handler;
  // Success is the value 1 here, not STATUS_OK. The probe takes no message from the queue: it
  // opens it for receiving, then closes the cursors and after them the queue itself.
  if (handler.OpenQueue(path.c_str(), QUEUE_MODE_RECEIVE) == 1) {
    handler.CloseReceiveCursors();
    handler.CloseQueue(QUEUE_MODE_RECEIVE);
    return STATUS_OK;
  }
  report.ReportFormatted(-10000, SEVERITY_HIGH, 0, "Open Queue failed for %s.", path.c_str());
  // The error code and text are read from the handler that failed, so the line has to be built
  // while that handler still exists.
  DisplayStatusString(QueueFailureText("OpenQueue", path, handler), kStatusTypeNone);
  return STATUS_FAILED;
}

StatusWord CFIXModerator::CheckNEWSMSMQ(std::string path) {
  ErrorReport report(kClassName, "CheckNEWSMSMQ");
  if (m_pcFIXModerator.load() == nullptr || !ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  path = std::string(TrimBlanks(path)).substr(0, kQueuePathLength);
  CMSMQHandler reader;
  if (reader.OpenQueue(path.c_str(), QUEUE_MODE_RECEIVE) != 1) {
    // This goes to the log only; CheckVXMSMQ also shows its failure to the operator as a status
    // line.
    report.Report(-10000, SEVERITY_HIGH, QueueFailureText("OpenQueue Read", path, reader));
    return STATUS_FAILED;
  }
  reader.CloseReceiveCursors();
  reader.CloseQueue(QUEUE_MODE_RECEIVE);
  // The send side gets a handler of its own, after the reader has been closed. Both openings must
  // succeed: a queue that can be read but not written fails the check.
  CMSMQHandler writer;
  if (writer.OpenQueue(path.c_str(), QUEUE_MODE_SEND) != 1) {
    report.Report(-10000, SEVERITY_HIGH, QueueFailureText("OpenQueue Write", path, writer));
    return STATUS_FAILED;
  }
  // Opened for sending only, so there are no receive cursors to close first.
  writer.CloseQueue(QUEUE_MODE_SEND);
  return STATUS_OK;
}

StatusWord CFIXModerator::InitialiseFIXEngine() {
  ErrorReport report(kClassName, "InitialiseFIXEngine");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  DisplayStatusString("Initialising the ULMA-TARVEN Engine...", kStatusTypeNone);
  const StatusWord result = SendDBDetailsToFIXEngine();
  if (result == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_HIGH, "Sending DB details to FIX Engine failed.");
    return STATUS_FAILED;
  }
  // An answer that is neither STATUS_FAILED nor STATUS_OK is returned with no log line and no
  // success message. StartFIXEngine and StopFIXEngine treat their answers the same way.
  if (result == STATUS_OK) {
    DisplayStatusString("Succesfully completed initialising the ULMA-TARVEN Engine.",
                        kStatusTypeNone);
  }
  return result;
}

StatusWord CFIXModerator::StartFIXEngine() {
  ErrorReport report(kClassName, "StartFIXEngine");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  DisplayStatusString("Starting the ULMA-TARVEN Engine...", kStatusTypeNone);
  // The state is not set here, so a caller must act on the returned status.
  const StatusWord result = StartFIXEngineDLL();
  if (result == STATUS_FAILED) {
    report.Report(-9979, SEVERITY_HIGH, "StartFIXEngineDLL failed.");
    return STATUS_FAILED;
  }
  if (result == STATUS_OK) {
    DisplayStatusString("Succesfully started the ULMA-TARVEN Engine.", kStatusTypeNone);
  }
  return result;
}

StatusWord CFIXModerator::StopFIXEngine() {
  ErrorReport report(kClassName, "StopFIXEngine");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  DisplayStatusString("Stopping the ULMA-TARVEN Engine.Please Wait...", kStatusTypeNone);
  // The `::` selects the engine's function; without it this member would call itself without end.
  const StatusWord result = ::StopFIXEngine();
  if (result == STATUS_FAILED) {
    report.Report(-9979, SEVERITY_HIGH, "Stop FIXEngineDLL failed.");
    return STATUS_FAILED;
  }
  if (result == STATUS_OK) {
    DisplayStatusString("Succesfully stopped the ULMA-TARVEN Engine.", kStatusTypeNone);
  }
  return result;
}

// With no receiver for message boxes the text is dropped, and the caller is not told.
void CFIXModerator::PostMessageBox(const std::string& text, MessageBoxIcon icon) {
  if (m_stOperatorInterface.messageBoxes != nullptr) {
    m_stOperatorInterface.messageBoxes->PostMessageBox(text, icon);
  }
}

// With no main window the `&&` stops before the move, so the message and any record in it stay
// with the caller. The answer is true only if the window took the post.
bool CFIXModerator::PostToMainWindow(PostedMessage&& message) {
  return m_stOperatorInterface.mainWindow != nullptr &&
         m_stOperatorInterface.mainWindow->PostMessage(std::move(message));
}
