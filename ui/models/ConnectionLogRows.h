// The connection log's row bookkeeping, kept by its display thread: the key of each
// record, the key-to-row map and the row counter. Each record becomes one row change
// (a new row at the end, or a known row's new time and status) that the interface
// thread applies to the model in the same order. One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/UIConnectionStatus.h"

// A record copy in the view's queue, with the session mode (1 on) it arrived in.
struct QueuedConnectionRecord {
  UIConnectionStatus record;
  std::uint16_t sessionMode = 0;
};

// What one row shows: the time and status of the last event, and the group, dealer
// and session ids of the event that made the row (the session id only when that
// event arrived in session mode).
struct ConnectionLogRow {
  std::uint32_t time = 0;
  std::uint32_t status = 0;
  char groupId[16] = {};
  char dealerId[16] = {};
  char sessionId[129] = {};
};

struct ConnectionLogChange {
  std::int32_t row = 0;
  bool isNew = false;  // else only time and status change
  ConnectionLogRow shown;
};

class ConnectionLogRows {
 public:
  // The session id in session mode, else "<group id>_<dealer id>".
  static std::string RowKey(const UIConnectionStatus& record, bool sessionMode);

  ConnectionLogChange Apply(const QueuedConnectionRecord& queued);
  // Forgets every key; the next new row is row 0.
  void Clear();

 private:
  std::map<std::string, std::int32_t> m_mapKeyToRow;
  std::int32_t m_lRowCounter = 0;
};
