// StatusLineModel: the status view's rows, one compact record per status line (its
// time and where its text sits in a chunked text store), never removed. The time
// text and the QString of a cell are formed in data(), only for the rows shown.
// Interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/models/CDisplayModel.h"

struct StatusLine {
  std::string text;
  std::uint32_t time = 0;  // seconds since 1970
};

class StatusLineModel : public CDisplayModel {
  Q_OBJECT

 public:
  explicit StatusLineModel(QObject* parent = nullptr);

  // Appends the lines in order, as one insertion; texts longer than 259 bytes keep
  // their first 259 (cut before a split character).
  void AppendLines(std::span<const StatusLine> lines);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Bytes held for the rows (records and text store, reserved space included).
  std::size_t HeldBytes() const;

 private:
  struct Record {
    std::uint32_t time;
    std::uint32_t chunk;
    std::uint32_t offset : 20;
    std::uint32_t length : 12;
  };
  static_assert(sizeof(Record) == 12);

  static constexpr std::size_t kChunkSize = 1u << 20;

  void Append(const StatusLine& line);

  std::vector<Record> m_vRecords;
  std::vector<std::unique_ptr<char[]>> m_vChunks;
  std::size_t m_nChunkUsed = 0;
};
