/*
 * Gives a new record its starting bytes, zero-filling first because the fill would wipe the
 * defaults.
 */
#include "config/ApplicationConstants.h"

#include <cstring>

ApplicationConstants::ApplicationConstants() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  ErrorLogDrainer = 1;
  ErrorLogDrainerFileSize = 100;
  ForceSockDisconnect = 0;
  EnableEncryptionForTokenSSO = 0;
  MaxOrderNoByPassKey = 0;
}
