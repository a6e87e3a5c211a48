// SequenceNumberLogModel: the sequence-number window's rows, one compact record per
// dealer (its id and the two numbers as shown). Interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/models/CDisplayModel.h"

class SequenceNumberLogModel : public CDisplayModel {
  Q_OBJECT

 public:
  explicit SequenceNumberLogModel(QObject* parent = nullptr);

  // Appends one row; the numbers are stored as they are to be shown.
  void AppendRow(const char (&dealerId)[6], std::uint32_t incoming, std::uint32_t outgoing);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  struct Row {
    char dealerId[6];
    std::uint32_t incoming;
    std::uint32_t outgoing;
  };
  std::vector<Row> m_vRows;
};
