// EngineEvent: one event reported to the stand-in engine, held by value in its
// event queue until the event thread delivers it. A record of up to 248 bytes is
// kept inline, so reporting a dealer event allocates nothing; only a longer raw
// record or a version text goes to the heap. Plain data: any thread may build one.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "engine/EngineMessages.h"

// An information record; its buffer covers at least a whole InfoMessage, zero-padded.
struct InformationEvent {
  InformationEvent() = default;
  InformationEvent(const void* data, std::size_t length, int reportedSize) : size(reportedSize) {
    if (length > record.size()) {
      longRecord.assign(static_cast<const char*>(data), static_cast<const char*>(data) + length);
    } else {
      std::memcpy(record.data(), data, length);
    }
  }
  char* Record() { return longRecord.empty() ? record.data() : longRecord.data(); }

  std::array<char, sizeof(InfoMessage)> record{};  // a record of at most 248 bytes
  std::vector<char> longRecord;                     // a longer one, whole
  int size = 0;                                     // the size passed to the callback
};

struct ErrorEvent {
  RenderInfoInGUIMsg message;
  int size = 0;
};

struct VersionEvent {
  std::string version;
};

struct RecoveryEvent {
  short code = 0;
};

using EngineEvent = std::variant<InformationEvent, ErrorEvent, VersionEvent, RecoveryEvent>;
