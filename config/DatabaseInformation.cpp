/*
 * Zeroes the two packed configuration records and copies a logon text by text.
 */
#include "config/DatabaseInformation.h"

#include <cstring>

#include "foundation/BoundedText.h"

// Clearing raw bytes works because the record holds only integers and character arrays; a member
// with its own constructor would be overwritten.
DatabaseInformation::DatabaseInformation() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

void DatabaseInformation::CopyFrom(const DatabaseInformation& other) {
  retainPasswordState = other.retainPasswordState;
  CopyBoundedText(databaseType, FieldText(other.databaseType));
  CopyBoundedText(dsn, FieldText(other.dsn));
  CopyBoundedText(database, FieldText(other.database));
  CopyBoundedText(userId, FieldText(other.userId));
  CopyBoundedText(password, FieldText(other.password));
  CopyBoundedText(retainPassword, FieldText(other.retainPassword));
  CopyBoundedText(server, FieldText(other.server));
}

SocketInformation::SocketInformation() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
