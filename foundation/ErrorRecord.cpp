/*
 * Restores the numeric defaults and zeroes the whole message array.
 */
#include "foundation/ErrorRecord.h"

#include <cstring>

void ErrorRecord::Reset() {
  systemError = 0;
  errorCode = ERROR_CODE_UNSET;
  severity = SEVERITY_UNDEFINED;
  displayFlag = -1;
  std::memset(message, 0, sizeof message);
}
