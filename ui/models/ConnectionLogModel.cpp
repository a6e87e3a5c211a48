/*
 * Keeps the connection log's rows for the view and updates them from batches of row changes. A
 * change either adds a record at the end or gives the record at its row index a new time and
 * status, while the ids stay as first stored. The indices are assigned outside this model, so its
 * rows must stay in step with the counter that numbered them; clearing one side alone would send
 * later updates to the wrong rows.
 */
#include "ui/models/ConnectionLogModel.h"

#include <algorithm>

#include "foundation/BoundedText.h"
#include "ui/models/DisplayTimeText.h"

namespace {
std::vector<DisplayColumn> ConnectionLogColumns(bool sessionColumn) {
  std::vector<DisplayColumn> columns{{QStringLiteral("Time"), 150, Qt::AlignLeft},
                                     {QStringLiteral("Group ID"), 100, Qt::AlignLeft},
                                     {QStringLiteral("Dealer ID"), 100, Qt::AlignLeft},
                                     {QStringLiteral("Connection Status"), 150, Qt::AlignLeft}};
  // Added last so that columns 0 to 3 keep the same numbers in data() with or without it.
  if (sessionColumn) columns.push_back({QStringLiteral("Session ID"), 200, Qt::AlignLeft});
  return columns;
}

template <std::size_t N>
QString FieldString(const char (&field)[N]) {
  const std::string_view text = FieldText(field);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

ConnectionLogModel::ConnectionLogModel(bool sessionColumn, QObject* parent)
    : CDisplayModel(ConnectionLogColumns(sessionColumn), parent) {}

QString ConnectionLogModel::StatusText(std::uint32_t status) {
  switch (status) {
    case CONNECTION_STATUS_LOGGED_IN:
      return QStringLiteral("Logged in");
    case CONNECTION_STATUS_LOGOFF_IN_PROGRESS:
      return QStringLiteral("Logoff in progress");
    case CONNECTION_STATUS_LOGGED_OFF:
      return QStringLiteral("Logged off");
    case CONNECTION_STATUS_MSG_DOWNLOAD:
      return QStringLiteral("Msg download is in progress");
    case CONNECTION_STATUS_LOGIN_IN_PROGRESS:
      return QStringLiteral("Login is in progress");
    default:
      return {};
  }
}

void ConnectionLogModel::ApplyChanges(std::span<const ConnectionLogChange> changes) {
  const int known = static_cast<int>(m_vRows.size());
  // The insertion range must be announced before the first row is stored, so the new rows are
  // counted in a pass of their own. With 5 known rows and 2 new ones the range is 5 to 6.
  const auto added = std::count_if(changes.begin(), changes.end(),
                                   [](const ConnectionLogChange& change) { return change.isNew; });
  if (added > 0) beginInsertRows({}, known, known + static_cast<int>(added) - 1);
  // These start values form an empty range, first above last, which the test at the end takes to
  // mean that no known row was updated.
  int firstUpdated = known;
  int lastUpdated = -1;
  for (const ConnectionLogChange& change : changes) {
    if (change.isNew) {
      // Rows come in the display thread's order, so a new row is always the next one.
      m_vRows.push_back(change.shown);
      continue;
    }
    // The bound is the current size and not `known`, because an update may refer to a row added
    // earlier in the same batch.
    if (change.row < 0 || change.row >= static_cast<int>(m_vRows.size())) continue;
    ConnectionLogRow& row = m_vRows[static_cast<std::size_t>(change.row)];
    row.time = change.shown.time;
    row.status = change.shown.status;
    // Rows added in this batch are read by the view after the insertion ends, so they need no
    // change signal.
    if (change.row < known) {
      firstUpdated = std::min(firstUpdated, change.row);
      lastUpdated = std::max(lastUpdated, change.row);
    }
  }
  if (added > 0) endInsertRows();
  if (lastUpdated >= firstUpdated) {
    // One signal covers the lowest to the highest updated row: updates to rows 1 and 3 report row
    // 2 too, which costs a refresh but shows the same text.
    emit dataChanged(index(firstUpdated, 0), index(lastUpdated, columnCount() - 1));
  }
}

void ConnectionLogModel::Clear() {
  beginResetModel();
  m_vRows.clear();
  endResetModel();
}

int ConnectionLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_vRows.size());
}

QVariant ConnectionLogModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  const ConnectionLogRow& row = m_vRows[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case 0:
      return QString::fromStdString(MonthDayYearTimeText(EngineStampWallTime(row.time)));
    case 1:
      return FieldString(row.groupId);
    case 2:
      return FieldString(row.dealerId);
    case 3:
      return StatusText(row.status);
    case 4:
      return FieldString(row.sessionId);
    default:
      return {};
  }
}
