// The value of a look-up whose last row wins: the first column of each row is read
// in turn, and a row whose value does not read stops the walk, so a wrong value
// never stands in for the one asked for. The statement is closed on every path.
#pragma once

#include <optional>

#include "platform/OdbcSession.h"

template <class Value>
struct LastRowValue {
  enum class Outcome { Read, FetchFailed, NotValid };
  Outcome outcome = Outcome::Read;
  std::optional<Value> value;  // the last row's, or none without a row
  OdbcDiagnostic diagnostic;   // of a failed fetch, taken before the close
};

// `read` turns one column into a value, or none when it is not one.
template <class Value, class Read>
LastRowValue<Value> ReadLastRowValue(OdbcStatement& recordset, Read read) {
  LastRowValue<Value> result;
  OdbcRow row;
  for (;;) {
    const OdbcStatement::FetchResult fetched = recordset.Fetch(row);
    if (fetched == OdbcStatement::FetchResult::End) break;
    if (fetched == OdbcStatement::FetchResult::Failed) {
      result.outcome = LastRowValue<Value>::Outcome::FetchFailed;
      result.diagnostic = recordset.Diagnostic();
      break;
    }
    result.value = row.empty() ? std::nullopt : read(row[0]);
    if (!result.value) {
      result.outcome = LastRowValue<Value>::Outcome::NotValid;
      break;
    }
  }
  recordset.Close();
  return result;
}
