// ConnectionLogModel: the connection log's rows, one compact record per dealer
// connection. The columns are fixed when the window opens: the Session ID column
// only when the session mode was on then. Interface thread only.
#pragma once

#include <span>
#include <vector>

#include "ui/models/CDisplayModel.h"
#include "ui/models/ConnectionLogRows.h"

class ConnectionLogModel : public CDisplayModel {
  Q_OBJECT

 public:
  explicit ConnectionLogModel(bool sessionColumn, QObject* parent = nullptr);

  // Applies row changes in order: the new rows as one insertion, then one change
  // signal over the known rows that were updated.
  void ApplyChanges(std::span<const ConnectionLogChange> changes);
  // Removes every row.
  void Clear();

  // The status texts: 1 to 5 named, any other value empty.
  static QString StatusText(std::uint32_t status);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<ConnectionLogRow> m_vRows;
};
