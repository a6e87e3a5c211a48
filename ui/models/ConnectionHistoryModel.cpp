/*
 * Serves the connection history to a table view straight from a vector of compact rows.
 * AppendRows() and Clear() change that vector between the begin and end calls Qt requires, and
 * data() turns one field into text on each request, so no formatted strings are kept.
 */
#include "ui/models/ConnectionHistoryModel.h"

#include <QDebug>
#include <cstdio>

#include "foundation/BoundedText.h"

namespace {

template <std::size_t N>
QString TextOf(const char (&field)[N]) {
  const std::string_view text = FieldText(field);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ConnectionHistoryModel::ConnectionHistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

void ConnectionHistoryModel::AppendRows(std::vector<ConnectionHistoryRow> rows) {
  if (rows.empty()) return;
  const int first = static_cast<int>(m_vRows.size());
  // Both bounds are inclusive: 3 rows appended to 10 are announced as 10 through 12. An empty
  // batch has to return before this, since its last index would fall below the first.
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  m_vRows.insert(m_vRows.end(), rows.begin(), rows.end());
  endInsertRows();
}

void ConnectionHistoryModel::Clear() {
  if (m_vRows.empty()) return;
  beginResetModel();
  m_vRows.clear();
  // clear() alone keeps the vector's capacity; this asks for the memory back as well.
  m_vRows.shrink_to_fit();
  endResetModel();
}

QString ConnectionHistoryModel::FormatTimeOfDay(std::uint32_t time) {
  char text[16] = {};
  // The stamp already counts local time, so plain division is enough and whole days drop out:
  // 90061 gives 25 mod 24, 1501 mod 60 and 1, shown as "01:01:01".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>((time / 3600) % 24),
                static_cast<int>((time / 60) % 60), static_cast<int>(time % 60));
  return QString::fromLatin1(text);
}

int ConnectionHistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_vRows.size());
}

int ConnectionHistoryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConnectionHistoryModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole) return {};
  // An invalid index has row -1, so validity is tested before the row is cast to an unsigned
  // subscript.
  if (!index.isValid() || index.row() >= static_cast<int>(m_vRows.size())) {
    qDebug("Type casting failed in OnGetdispinfoConnectionHistoryList()");
    return {};
  }
  const ConnectionHistoryRow& row = m_vRows[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case DealerIdColumn:
      return TextOf(row.dealerId);
    case AddressColumn:
      return TextOf(row.address);
    case StatusColumn:
      return TextOf(row.statusText);
    case TimeColumn:
      return FormatTimeOfDay(row.time);
    default:
      return {};
  }
}

QVariant ConnectionHistoryModel::headerData(int section, Qt::Orientation orientation,
                                            int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (section) {
    case DealerIdColumn:
      return QStringLiteral("Dealer ID");
    case AddressColumn:
      return QStringLiteral("IP Address");
    case StatusColumn:
      return QStringLiteral("Connection Status");
    case TimeColumn:
      return QStringLiteral("Time");
    default:
      return {};
  }
}
