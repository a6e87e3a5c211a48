/*
 * Turns each queued record into a row change by looking up its key in a map from key to row
 * number. A known key leads back to its row, and an unseen key takes the next number.
 */
#include "ui/models/ConnectionLogRows.h"

#include "foundation/BoundedText.h"

std::string ConnectionLogRows::RowKey(const UIConnectionStatus& record, bool sessionMode) {
  if (sessionMode) return std::string(FieldText(record.sessionId));
  std::string key(FieldText(record.groupId));
  key += '_';
  key += FieldText(record.dealerId);
  return key;
}

ConnectionLogChange ConnectionLogRows::Apply(const QueuedConnectionRecord& queued) {
  const UIConnectionStatus& record = queued.record;
  ConnectionLogChange change;
  change.shown.time = record.time;
  change.shown.status = record.status;
  const bool sessionMode = queued.sessionMode == 1;
  // An existing entry is left untouched, so a known key keeps its first row; the counter is only a
  // candidate until the key proves new.
  const auto [entry, added] = m_mapKeyToRow.try_emplace(RowKey(record, sessionMode), m_lRowCounter);
  change.row = entry->second;
  change.isNew = added;
  if (!added) return change;
  CopyBoundedText(change.shown.groupId, FieldText(record.groupId));
  CopyBoundedText(change.shown.dealerId, FieldText(record.dealerId));
  // The Session ID cell is filled only for a record that arrived in session mode.
  if (sessionMode) CopyBoundedText(change.shown.sessionId, FieldText(record.sessionId));
  ++m_lRowCounter;
  return change;
}

void ConnectionLogRows::Clear() {
  m_mapKeyToRow.clear();
  m_lRowCounter = 0;
}
