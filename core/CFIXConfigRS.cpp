/*
 * Sends the stored address through one procedure call and keeps the integer it returns.
 */
#include "core/CFIXConfigRS.h"

CFIXConfigRS::CFIXConfigRS(OdbcConnection& database) : database_(database), statement_(database) {}

void CFIXConfigRS::SetPurgeFlag(std::string_view machineAddress) {
  m_strPurgeFlag = std::string(machineAddress.substr(0, kPurgeFlagMaxLength));
}

CFIXConfigRS::OpenResult CFIXConfigRS::Open() {
  // Resets the flags first, so a failed reopening leaves the recordset closed.
  Close();
  if (!database_.IsOpen()) return OpenResult::NotOpened;
  std::int32_t returnValue = 0;
  if (!statement_.ExecuteCall(kProcedureCall, {m_strPurgeFlag}, returnValue)) {
    return OpenResult::DatabaseError;
  }
  // Reached only on success: after a failed call the previous value remains.
  m_nRETURN_VALUE = returnValue;
  // Must precede Move(), which does nothing while open_ is false.
  open_ = true;
  Move();
  return OpenResult::Opened;
}

void CFIXConfigRS::Close() {
  statement_.Close();
  open_ = false;
  atBeginning_ = false;
  atEnd_ = false;
}

void CFIXConfigRS::Move() {
  if (!open_) return;
  atBeginning_ = true;
  atEnd_ = true;
}
