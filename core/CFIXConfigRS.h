// CFIXConfigRS: the call of the stored procedure that tells whether this machine's
// address is one the gateway database knows. The procedure gives its answer as its
// return value and no rows, so once the call has run the recordset stands at both
// its beginning and its end. A recordset is used by one thread at a time and must
// not outlive its connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/OdbcSession.h"

class CFIXConfigRS {
 public:
  enum class OpenResult {
    Opened,
    NotOpened,      // the connection is not open: nothing was sent
    DatabaseError,  // the driver refused the call; Diagnostic() says why
  };

  // The call as the driver receives it: the return value, then the address.
  static constexpr const char* kProcedureCall = "{? = CALL stp_FIXIsMachineIPValid(?)}";
  // The address parameter holds at most this many characters.
  static constexpr std::size_t kPurgeFlagMaxLength = 255;

  explicit CFIXConfigRS(OdbcConnection& database);
  CFIXConfigRS(const CFIXConfigRS&) = delete;
  CFIXConfigRS& operator=(const CFIXConfigRS&) = delete;

  // Sets the address parameter, cut to kPurgeFlagMaxLength characters.
  void SetPurgeFlag(std::string_view machineAddress);
  // Runs the call with the address; on Opened the return value is set.
  OpenResult Open();
  void Close();
  bool IsOpen() const { return open_; }
  // The call returns no rows: an open recordset is at its beginning and its end.
  void Move();
  bool IsBOF() const { return atBeginning_; }
  bool IsEOF() const { return atEnd_; }
  const OdbcDiagnostic& Diagnostic() const { return statement_.Diagnostic(); }

  // The procedure's return value ([RETURN_VALUE]); 0 until a call has run.
  std::int32_t m_nRETURN_VALUE = 0;
  // The machine address ([@PurgeFlag]).
  std::string m_strPurgeFlag;

 private:
  OdbcConnection& database_;
  OdbcStatement statement_;
  bool open_ = false;
  bool atBeginning_ = false;
  bool atEnd_ = false;
};
