/*
 * Keeps the gateway's database logon and one long-lived connection, and uses them to look up a
 * port, validate a machine address and check the recovery queues listed in the database.
 * InitializeDBHandler has to store the logon before OpenDatabaseConnection can use it; the queries
 * then share that connection, while the logon test opens one of its own. The queue check reads
 * paths row by row, probes each and falls back to creating the queue locally. Failures are logged,
 * and many are also shown on the display if there is one.
 */
#include "core/CDBHandler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "core/CFIXConfigRS.h"
#include "core/CMSMQHandler.h"
#include "core/LastRowValue.h"
#include "core/MSMQErrorTable.h"
#include "engine/Tannith.h"
#include "foundation/BoundedText.h"
#include "foundation/ErrorReport.h"
#include "foundation/TextFormat.h"
#include "platform/QueueName.h"

namespace {

constexpr const char* kClassName = "CDBHandler";
constexpr std::int32_t kErrorCode = -10000;
constexpr std::int32_t kStatusTypeNone = -1;
// The terminal id field holds at most 21 characters and its zero.
constexpr std::size_t kGatewayIdFieldSize = 22;

constexpr const char* kRecoveryInstanceQuery =
    "SELECT RecoveryInstanceId, FIXGWId, RecoveryQueuePath, StatusFlag "
    "FROM tbl_FIXRecoveryInstanceDetails WHERE FIXGWId = ?";
// Zero-based place of RecoveryQueuePath in the select list above; a change to the column order has
// to change this too.
constexpr std::size_t kRecoveryQueuePathColumn = 2;

constexpr const char* kPortByAddressQuery =
    "SELECT PortNumber FROM tbl_FIXConfiguration WHERE FIXGWIP = ?";
// An address longer than this is no machine address.
constexpr std::size_t kGatewayAddressMaxLength = 255;

// A port number column: a whole number from 0 to 65535, blanks around it allowed.
std::optional<std::uint16_t> PortNumberOf(const OdbcValue& value) {
  if (!value) return std::nullopt;
  const std::string_view text = TrimBlanks(*value);
  unsigned number = 0;
  // For an unsigned target from_chars accepts neither a sign nor a leading blank, and it stops at
  // the first character that is no digit. After the trim " 80 " gives 80, while "80a", "-1",
  // "65536" and an empty text are refused by the tests below.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
      number > std::numeric_limits<std::uint16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(number);
}

// The logon goes to the driver as data source, user and password apart: no
// character of theirs can add a connect attribute, and the password is never logged.
bool ConnectWith(OdbcConnection& connection, const DatabaseInformation& logon) {
  OdbcConnection::Options options;
  options.readOnly = true;
  return connection.ConnectDataSource(std::string(FieldText(logon.dsn)),
                                      std::string(FieldText(logon.userId)),
                                      std::string(FieldText(logon.password)), options);
}

// Whether a text holds the password, letters compared without case (a driver may
// fold the case of what it quotes).
bool HoldsPassword(std::string_view text, std::string_view password) {
  // An empty password would be found in every text and would hide every driver message, so it
  // counts as not held.
  if (password.empty() || password.size() > text.size()) return false;
  // tolower is undefined for negative values other than EOF, which a signed char above 127 would
  // become without the cast.
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(text.begin(), text.end(), password.begin(), password.end(), same) !=
         text.end();
}

// The driver's text for the log, without the line end some drivers close it with.
// Driver texts are fixed, so a text that holds the password would tell it even with
// the password masked (by where the mask stands): such a text is replaced whole by
// the diagnostic's codes behind the given lead.
std::string DriverText(const OdbcDiagnostic& diagnostic, std::string_view password,
                       const char* lead) {
  if (!HoldsPassword(diagnostic.message, password)) {
    std::string_view text = diagnostic.message;
    const std::size_t end = text.find_last_not_of(" \t\r\n\v\f");
    // A text of nothing but blanks gives npos and comes back empty; OpenDatabaseConnection then
    // logs its own words instead.
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
  }
  return FormatText("%s SQLSTATE %s, native error %d.", lead,
                    diagnostic.sqlState.empty() ? "none" : diagnostic.sqlState.c_str(),
                    static_cast<int>(diagnostic.nativeCode));
}

}  // namespace

// The display may be null. The connection methods then work without showing anything, but the
// recovery queue checks and CreateRecoveryQ refuse with STATUS_FAILED.
CDBHandler::CDBHandler(CDBHandlerDisplay* display) : m_pcDisplay(display) {}

CDBHandler::~CDBHandler() { CleanUp(); }

void CDBHandler::CleanUp() { CloseDatabaseConnection(); }

void CDBHandler::ShowModeratorLine(const std::string& text) {
  if (m_pcDisplay != nullptr) m_pcDisplay->DisplayStatusString(text, kStatusTypeNone);
}

// Stores the logon without connecting. A connection that is already open stays on the logon it was
// opened with until it is closed and opened again.
StatusWord CDBHandler::InitializeDBHandler(const DatabaseInformation* databaseInformation) {
  ErrorReport report(kClassName, "InitializeDBHandler");
  if (databaseInformation == nullptr) {
    report.Report(kErrorCode, SEVERITY_LOW, "Parameter null.");
    return STATUS_FAILED;
  }
  m_stDatabaseInformation.CopyFrom(*databaseInformation);
  return STATUS_OK;
}

StatusWord CDBHandler::OpenDatabaseConnection() {
  ErrorReport report(kClassName, "OpenDatabaseConnection");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  // A repeated call keeps the open connection, so neither a new logon nor a new timeout takes
  // effect here.
  if (m_cDatabase.IsOpen()) return STATUS_OK;

  if (ConnectWith(m_cDatabase, m_stDatabaseInformation)) {
    m_cDatabase.SetQueryTimeout(m_dwQueryTimeOut);
    return STATUS_OK;
  }
  // A refused connection is the driver's error, so it is reported as one.
  const std::string text = DriverText(m_cDatabase.Diagnostic(),
                                      FieldText(m_stDatabaseInformation.password), "Open DB Failed.");
  report.Report(kErrorCode, SEVERITY_VERY_HIGH, text.empty() ? "DBException occured" : text);
  if (m_pcDisplay != nullptr) {
    m_pcDisplay->DisplayStatusStringInListView("Failed To Open Database connection...", 1,
                                               kStatusTypeNone);
  }
  return STATUS_FAILED;
}

// Tries the stored logon on a local connection, so m_cDatabase keeps its state whether the trial
// works or not. A refusal is logged in general words, without the driver's text.
StatusWord CDBHandler::CheckIfDatabaseExistNAuthenticateDatabaseUser() {
  ErrorReport report(kClassName, "CheckIfDatabaseExistNAuthenticateDatabaseUser");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;

  OdbcConnection trial;
  if (ConnectWith(trial, m_stDatabaseInformation)) {
    trial.Disconnect();
    return STATUS_OK;
  }
  trial.Disconnect();
  report.Report(kErrorCode, SEVERITY_HIGH, "Failed To open the Database connection.");
  return STATUS_FAILED;
}

// Answers STATUS_OK in every case; the destructor also comes through here by way of CleanUp.
StatusWord CDBHandler::CloseDatabaseConnection() {
  m_cDatabase.Disconnect();
  return STATUS_OK;
}

int CDBHandler::IsDatabaseOpen() const { return m_cDatabase.IsOpen() ? 1 : 0; }

StatusWord CDBHandler::GetDatabaseInfo(DatabaseInformation* databaseInformation) const {
  ErrorReport report(kClassName, "GetDatabaseInfo");
  if (databaseInformation == nullptr) {
    report.Report(kErrorCode, SEVERITY_LOW, "Database Information Parameter null.");
    return STATUS_FAILED;
  }
  databaseInformation->CopyFrom(m_stDatabaseInformation);
  return STATUS_OK;
}

// Tests a path before any queue call and logs a refusal under the caller's function name. The
// length is tested before the name is mapped, so MapQueueName sees only paths that are not empty
// and within the limit. Texts are printed with a precision because a string_view need not end in a
// zero.
bool CDBHandler::IsUsableQueuePath(std::string_view path, const char* functionName) {
  ErrorReport report(kClassName, functionName);
  std::string text;
  if (path.empty()) {
    text = "Recovery queue path is empty.";
  } else if (path.size() > kQueuePathMaxLength) {
    text = FormatText("Recovery queue path is longer than %zu characters: '%.*s...'",
                  kQueuePathMaxLength, 64, path.data());
  } else if (!MapQueueName(path)) {
    text = FormatText("Recovery queue path '%.*s' is not a valid queue name.",
                  static_cast<int>(path.size()), path.data());
  } else {
    return true;
  }
  report.Report(kErrorCode, SEVERITY_HIGH, text);
  ShowModeratorLine(text);
  return false;
}

// Checks the queue of each recovery row of this gateway and stops at the first one that can be
// neither used nor created. A gateway with no rows passes.
StatusWord CDBHandler::CheckRecoveryQueues() {
  ErrorReport report(kClassName, "CheckRecoveryQueues");
  if (m_pcDisplay == nullptr) return STATUS_FAILED;
  // A closed database is not a failure here: no row is read, no queue is probed and the answer is
  // STATUS_OK.
  if (!m_cDatabase.IsOpen()) return STATUS_OK;
  if (m_pcFIXGWId == nullptr) {
    report.Report(kErrorCode, SEVERITY_LOW, "FIXGWId null.");
    return STATUS_FAILED;
  }
  // The field is 22 bytes, so at most 21 characters are read, and an id without a terminating zero
  // does not run past its end.
  const std::string gatewayId(m_pcFIXGWId, strnlen(m_pcFIXGWId, kGatewayIdFieldSize - 1));

  // A database fault while the rows are read fails the check with the driver's text.
  auto databaseFailure = [&](const OdbcDiagnostic& diagnostic) {
    const std::string text =
        DriverText(diagnostic, FieldText(m_stDatabaseInformation.password), "The query failed.");
    report.ReportFormatted(kErrorCode, SEVERITY_VERY_HIGH, 0,
                           "Reading tbl_FIXRecoveryInstanceDetails failed: %s", text.c_str());
    return STATUS_FAILED;
  };

  OdbcStatement recordset(m_cDatabase);
  // The id is bound to the question mark in the query, so its characters do not become part of the
  // SQL text.
  if (!recordset.Execute(kRecoveryInstanceQuery, {gatewayId})) {
    return databaseFailure(recordset.Diagnostic());
  }
  OdbcRow row;
  for (;;) {
    const OdbcStatement::FetchResult fetched = recordset.Fetch(row);
    if (fetched == OdbcStatement::FetchResult::End) break;
    if (fetched == OdbcStatement::FetchResult::Failed) {
      // Copied before Close, so that the reported error does not depend on what closing does to
      // the statement's diagnostic.
      const OdbcDiagnostic diagnostic = recordset.Diagnostic();
      recordset.Close();
      return databaseFailure(diagnostic);
    }
    // A row with too few columns and a NULL path both turn into an empty path, which
    // IsUsableQueuePath then refuses.
    const OdbcValue& value = row.size() > kRecoveryQueuePathColumn
                                 ? row[kRecoveryQueuePathColumn]
                                 : OdbcValue{};
    const std::string path(TrimBlanks(value.value_or(std::string())));
    // A path that names no queue can be neither probed nor created.
    if (!IsUsableQueuePath(path, "CheckRecoveryQueues")) {
      recordset.Close();
      return STATUS_FAILED;
    }
    // The probe fails for a queue that cannot be opened, cannot be read or has messages waiting.
    // In each case CreateRecoveryQ is tried next, and its answer decides whether the row passes.
    if (CheckRecoveryQueues(path.c_str()) == STATUS_FAILED &&
        CreateRecoveryQ(path.c_str()) == STATUS_FAILED) {
      recordset.Close();
      return STATUS_FAILED;
    }
  }
  recordset.Close();
  return STATUS_OK;
}

// Probes one queue through the Tannith calls: it passes only if the queue opens and reports that
// no message is there.
StatusWord CDBHandler::CheckRecoveryQueues(const char* queuePath) {
  ErrorReport report(kClassName, "CheckRecoveryQueues");
  if (m_pcDisplay == nullptr || !ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (queuePath == nullptr) return STATUS_FAILED;
  // Reads at most one character past the limit, which is enough for IsUsableQueuePath to see that
  // the path is too long instead of accepting a cut one.
  const std::string_view path(queuePath, strnlen(queuePath, kQueuePathMaxLength + 1));
  if (!IsUsableQueuePath(path, "CheckRecoveryQueues")) return STATUS_FAILED;

  TannithQueue* queue = InitializeIPC(queuePath, 1, 99, 1);
  if (queue == nullptr) {
    report.ReportFormatted(kErrorCode, SEVERITY_HIGH, 0, "Open Queue failed for %s.", queuePath);
    ShowModeratorLine(FormatText("OpenQueue fails for '%s' - '%s'", queuePath, queuePath));
    return STATUS_FAILED;
  }
  char data[2048];
  // Both lengths start as the full buffer sizes and are passed by address along with their
  // buffers.
  std::uint32_t dataLength = sizeof data;
  char label[100] = {};
  std::uint32_t labelLength = sizeof label;
  const std::int32_t received = RecvIPCData(queue, data, &dataLength, label, &labelLength, 0);
  // Stays STATUS_OK only for TANNITH_NO_MESSAGE; both branches below turn it into a failure.
  StatusWord status = STATUS_OK;
  if (received == TANNITH_MESSAGE_WAITING) {
    const std::string text = FormatText("There are messages pending in '%s' - '%s'", queuePath, queuePath);
    report.Report(kErrorCode, SEVERITY_HIGH, text);
    ShowModeratorLine(text);
    status = STATUS_FAILED;
  } else if (received != TANNITH_NO_MESSAGE) {
    // A look that failed tells nothing about pending messages: not a clean queue.
    const std::string text = FormatText("Recovery queue '%s' could not be read.", queuePath);
    report.Report(kErrorCode, SEVERITY_HIGH, text);
    ShowModeratorLine(text);
    status = STATUS_FAILED;
  }
  // Every outcome after a successful open comes through here, so the queue is closed even when the
  // probe fails.
  CloseIPC(queue);
  return status;
}

// Creates the queue on this machine even when the configured path names another one, and reports
// the handler's error code and text if that fails.
StatusWord CDBHandler::CreateRecoveryQ(const char* queuePath) {
  ErrorReport report(kClassName, "CreateRecoveryQ");
  if (m_pcDisplay == nullptr || !ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (queuePath == nullptr) return STATUS_FAILED;
  const std::string_view path(queuePath, strnlen(queuePath, kQueuePathMaxLength + 1));
  if (!IsUsableQueuePath(path, "CreateRecoveryQ")) return STATUS_FAILED;

  // The same queue name on the local machine: ".\private$\name".
  std::string lowered(path);
  // Lower case lets the search below match any spelling of the private part, and the queue is
  // created under the lowered name as well: HOST\Private$\Orders becomes .\private$\orders.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::size_t privatePart = lowered.find("\\private$");
  const std::string localPath =
      "." + (privatePart == std::string::npos ? lowered : lowered.substr(privatePart));

  CMSMQHandler queues;
  char formatName[256] = {};
  std::uint32_t formatNameLength = 0;  // no format name wanted back
  if (queues.CreateQueue(localPath.c_str(), formatName, &formatNameLength) == 1) return STATUS_OK;

  report.ReportFormatted(kErrorCode, SEVERITY_HIGH, 0, "Open Queue failed for %s.",
                         localPath.c_str());
  // The code goes through a 32-bit unsigned type first, so a negative one is not widened to
  // sixteen digits where long has 64 bits: -1 prints as 0xffffffff.
  ShowModeratorLine(FormatText("CreateQueue fails for '%s' - '%s', error = %#lx. Error String -: %s",
                           localPath.c_str(), localPath.c_str(),
                           static_cast<unsigned long>(static_cast<std::uint32_t>(queues.GetErrorCode())),
                           queues.GetErrorText()));
  return STATUS_FAILED;
}

// Lets the database judge the address: the recordset runs with it and its return value is the
// verdict. A failed open and a database error are logged with different texts, but the caller gets
// STATUS_FAILED for both.
StatusWord CDBHandler::IsCurrentMachineIPValid(const std::string& machineAddress) {
  ErrorReport report(kClassName, "IsCurrentMachineIPValid");
  CFIXConfigRS recordset(m_cDatabase);
  // The address has to be set before Open, which runs the recordset with it.
  recordset.SetPurgeFlag(machineAddress);
  switch (recordset.Open()) {
    case CFIXConfigRS::OpenResult::Opened:
      break;
    case CFIXConfigRS::OpenResult::NotOpened:
      report.Report(kErrorCode, SEVERITY_LOW,
                    "Failed to open the Recordset to validate IP for ULMA-TARVEN.");
      return STATUS_FAILED;
    case CFIXConfigRS::OpenResult::DatabaseError:
      report.Report(kErrorCode, SEVERITY_LOW,
                    "Exception while opening Recordset to validate IP for ULMA-TARVEN.");
      return STATUS_FAILED;
  }
  // Taken out before the recordset is closed.
  const std::int32_t answer = recordset.m_nRETURN_VALUE;
  recordset.Close();
  // A verdict of 1 or more is valid; 0 or a negative one fails without a log line.
  return answer >= 1 ? STATUS_OK : STATUS_FAILED;
}

// Looks up the port configured for an address on the shared connection. The port is written only
// at the very end, so every failure leaves the caller's value as it was.
StatusWord CDBHandler::FetchPortByIPFromDB(const char** gatewayAddress, std::uint16_t* port) {
  ErrorReport report(kClassName, "FetchPortByIPFromDB");
  if (gatewayAddress == nullptr || *gatewayAddress == nullptr || port == nullptr) {
    report.Report(kErrorCode, SEVERITY_LOW, "Parameter null.");
    return STATUS_FAILED;
  }
  // At most 255 characters are read, which bounds the scan when the caller's text has no
  // terminating zero.
  const std::string address(*gatewayAddress, strnlen(*gatewayAddress, kGatewayAddressMaxLength));
  auto databaseFailure = [&](const OdbcDiagnostic& diagnostic) {
    const std::string text = DriverText(diagnostic, FieldText(m_stDatabaseInformation.password),
                                        "The query failed.");
    report.ReportFormatted(-9919, SEVERITY_VERY_HIGH, 0, "Failed to open recordset. %s",
                           text.c_str());
    return STATUS_FAILED;
  };

  OdbcStatement recordset(m_cDatabase);
  if (!recordset.Execute(kPortByAddressQuery, {address})) {
    return databaseFailure(recordset.Diagnostic());
  }
  // A value that is no port number would reach the caller as another port.
  const auto last = ReadLastRowValue<std::uint16_t>(recordset, PortNumberOf);
  using Outcome = decltype(last)::Outcome;
  // A fetch error and an unusable value are kept apart: the first is logged with the driver's
  // text, the second with the address whose entry needs correcting.
  if (last.outcome == Outcome::FetchFailed) return databaseFailure(last.diagnostic);
  if (last.outcome == Outcome::NotValid) {
    report.ReportFormatted(-9919, SEVERITY_VERY_HIGH, 0, "PortNumber of %s is not a port number.",
                           address.c_str());
    return STATUS_FAILED;
  }
  // When the read yields no value the port stays unchanged and the answer is still STATUS_OK, so a
  // caller that must notice this has to preset the port to a value it can recognise.
  if (last.value) *port = *last.value;
  return STATUS_OK;
}

// Makes the same check as the CheckRecoveryQueues overload that takes a path, but through
// CMSMQHandler and its result codes.
StatusWord CDBHandler::CheckRecoveryQueuesMSMQ(const char* queuePath) {
  ErrorReport report(kClassName, "CheckRecoveryQueuesMSMQ");
  if (m_pcDisplay == nullptr || !ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (queuePath == nullptr) return STATUS_FAILED;
  const std::string_view path(queuePath, strnlen(queuePath, kQueuePathMaxLength + 1));
  if (!IsUsableQueuePath(path, "CheckRecoveryQueuesMSMQ")) return STATUS_FAILED;

  CMSMQHandler queues;
  if (queues.OpenQueue(queuePath, QUEUE_MODE_RECEIVE) != 1) {
    report.ReportFormatted(kErrorCode, SEVERITY_HIGH, 0, "Open Queue failed for %s.", queuePath);
    ShowModeratorLine(FormatText("OpenQueue fails for '%s' - '%s'", queuePath, queuePath));
    return STATUS_FAILED;
  }
  // A peek without a body only looks: a waiting message stays where it is.
  const int peeked = queues.ReceiveMessage(MQ_ACTION_PEEK_CURRENT, 0, 0, 0, nullptr, nullptr);
  // A timeout is how an empty queue answers the peek, so it is the one result that leaves
  // STATUS_OK in place.
  StatusWord status = STATUS_OK;
  if (peeked == MQ_MESSAGE_RECEIVED) {
    const std::string text =
        FormatText("There are messages pending in '%s' - '%s'", queuePath, queuePath);
    report.Report(kErrorCode, SEVERITY_HIGH, text);
    ShowModeratorLine(text);
    status = STATUS_FAILED;
  } else if (peeked != MQ_ERROR_IO_TIMEOUT) {
    const std::string text = FormatText("Recovery queue '%s' could not be read.", queuePath);
    report.Report(kErrorCode, SEVERITY_HIGH, text);
    ShowModeratorLine(text);
    status = STATUS_FAILED;
  }
  // The cursors are closed before the queue they read from, and both calls are reached on every
  // outcome once the queue was opened.
  queues.CloseReceiveCursors();
  queues.CloseQueue(QUEUE_MODE_RECEIVE);
  return status;
}
