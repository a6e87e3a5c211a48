// The moderator's look-ups: this gateway's id from its configuration row (which the
// machine check reads), and the connection-info setter, which does nothing.
#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include "core/CFIXModerator.h"
#include "core/LastRowValue.h"
#include "foundation/ErrorReport.h"
#include "foundation/TextFormat.h"
#include "platform/OdbcSession.h"

namespace {

constexpr const char* kClassName = "CFIXModerator";
constexpr const char* kGatewayIdByAddressQuery =
    "SELECT FIXGWId FROM tbl_FIXConfiguration WHERE FIXGWIP = ?";

// A gateway id column: a whole number that fits 32 bits, blanks around it allowed.
std::optional<std::uint32_t> GatewayIdOf(const OdbcValue& value) {
  if (!value) return std::nullopt;
  const std::string_view text = TrimBlanks(*value);
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace

StatusWord CFIXModerator::FetchCurrentFIXGWId(std::uint32_t* id, OdbcConnection* database) {
  ErrorReport report(kClassName, "FetchCurrentFIXGWId");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (database == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "DB pointer null");
    return STATUS_FAILED;
  }
  if (id == nullptr || !database->IsOpen()) return STATUS_FAILED;
  std::string address;
  GetLocalIpAddressString(address);

  // The driver's own text is left out: it may quote what the query was given.
  auto databaseFailure = [&](const OdbcDiagnostic& diagnostic) {
    report.ReportFormatted(-9919, SEVERITY_VERY_HIGH, 0,
                           "Failed to open recordset. SQLSTATE %s, native error %d.",
                           diagnostic.sqlState.empty() ? "none" : diagnostic.sqlState.c_str(),
                           static_cast<int>(diagnostic.nativeCode));
    return STATUS_FAILED;
  };
  OdbcStatement recordset(*database);
  if (!recordset.Execute(kGatewayIdByAddressQuery, {address})) {
    return databaseFailure(recordset.Diagnostic());
  }
  // Text that is no id would reach the caller as another gateway's.
  const auto last = ReadLastRowValue<std::uint32_t>(recordset, GatewayIdOf);
  using Outcome = decltype(last)::Outcome;
  if (last.outcome == Outcome::FetchFailed) return databaseFailure(last.diagnostic);
  if (last.outcome == Outcome::NotValid) {
    report.ReportFormatted(-9919, SEVERITY_VERY_HIGH, 0, "FIXGWId of %s is not a number.",
                           address.c_str());
    return STATUS_FAILED;
  }
  const std::optional<std::uint32_t>& found = last.value;
  if (!found) {
    report.Report(-9924, SEVERITY_LOW, "No matching IP Address found in recordset. ");
    return STATUS_FAILED;
  }
  *id = *found;
  return STATUS_OK;
}

StatusWord CFIXModerator::SetConnectionInfo(const InfoMessage*, int) { return STATUS_OK; }
