/*
 * Packs status lines into 1 MiB text chunks and keeps a small record of where each text lies.
 * Chunks are not resized once made, so growth of either vector leaves stored text in place. data()
 * finds a text again through its record and builds the string then.
 */
#include "ui/models/StatusLineModel.h"

#include <cstring>

#include "ui/models/DisplayTimeText.h"
#include "ui/views/CDisplayView.h"

namespace {
// At most `limit` bytes of a UTF-8 text, never ending inside a character.
std::size_t CutLength(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // The byte at the limit is the first one dropped; while it is a UTF-8 continuation byte, the cut
  // moves back. With limit 259 and a two-byte character at 258 and 259, the result is 258.
  std::size_t length = limit;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}
}  // namespace

StatusLineModel::StatusLineModel(QObject* parent)
    : CDisplayModel({{QStringLiteral("Time"), 150, Qt::AlignLeft},
                     {QStringLiteral("Message"), 700, Qt::AlignLeft}},
                    parent) {}

void StatusLineModel::AppendLines(std::span<const StatusLine> lines) {
  if (lines.empty()) return;
  const int first = static_cast<int>(m_vRecords.size());
  beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
  for (const StatusLine& line : lines) Append(line);
  endInsertRows();
}

void StatusLineModel::Append(const StatusLine& line) {
  const std::size_t length = CutLength(line.text, CDisplayView::kMaxCellText);
  // A text is not split across chunks, so the tail of a full one stays unused. Because equality
  // also opens a new chunk, the used count stays below 2^20 and each offset fits its 20 bits.
  if (m_vChunks.empty() || m_nChunkUsed + length >= kChunkSize) {
    m_vChunks.push_back(std::make_unique<char[]>(kChunkSize));
    m_nChunkUsed = 0;
  }
  std::memcpy(m_vChunks.back().get() + m_nChunkUsed, line.text.data(), length);
  m_vRecords.push_back(Record{line.time, static_cast<std::uint32_t>(m_vChunks.size() - 1),
                              static_cast<std::uint32_t>(m_nChunkUsed),
                              static_cast<std::uint32_t>(length)});
  m_nChunkUsed += length;
}

int StatusLineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_vRecords.size());
}

QVariant StatusLineModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  const Record& record = m_vRecords[static_cast<std::size_t>(index.row())];
  if (index.column() == 0) return QString::fromStdString(StatusLineTimeText(record.time));
  if (index.column() != 1) return {};
  // Texts are stored back to back without a terminator, so the recorded length is what ends this
  // one.
  return QString::fromUtf8(m_vChunks[record.chunk].get() + record.offset,
                           static_cast<qsizetype>(record.length));
}

std::size_t StatusLineModel::HeldBytes() const {
  // Every chunk counts in full, however little of the last one is used.
  return m_vRecords.capacity() * sizeof(Record) + m_vChunks.capacity() * sizeof(m_vChunks[0]) +
         m_vChunks.size() * kChunkSize;
}
