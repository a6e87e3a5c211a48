/*
 * Holds the part the list models share: column count and header answers both come from one fixed
 * column vector, so a derived model adds its rows and cell texts. The width of a column is not
 * answered through headerData().
 */
#include "ui/models/CDisplayModel.h"

CDisplayModel::CDisplayModel(std::vector<DisplayColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_vColumns(std::move(columns)) {}

int CDisplayModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_vColumns.size());
}

QVariant CDisplayModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 ||
      section >= static_cast<int>(m_vColumns.size())) {
    return {};
  }
  const DisplayColumn& column = m_vColumns[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole) return column.title;
  if (role == Qt::TextAlignmentRole) {
    return static_cast<int>(column.alignment | Qt::AlignVCenter);
  }
  return {};
}
