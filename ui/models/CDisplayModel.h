// CDisplayModel: the base of the list views' models. It holds the columns (title and
// alignment) and answers the header; each concrete model keeps compact records and
// forms a cell's text in data(). Interface thread only, like every model.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

struct DisplayColumn {
  QString title;
  int width = 100;
  Qt::Alignment alignment = Qt::AlignLeft;
};

class CDisplayModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit CDisplayModel(std::vector<DisplayColumn> columns, QObject* parent = nullptr);

  const std::vector<DisplayColumn>& Columns() const { return m_vColumns; }

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  const std::vector<DisplayColumn> m_vColumns;
};
