/*
 * Stores one fixed-size record per appended row and forms the cell texts on demand. Rows are only
 * added, each at the end with its own insertion signal; a dealer id that is already listed is not
 * looked up and gets another row.
 */
#include "ui/models/SequenceNumberLogModel.h"

#include "foundation/BoundedText.h"

SequenceNumberLogModel::SequenceNumberLogModel(QObject* parent)
    : CDisplayModel({{QStringLiteral("Dealer ID"), 100, Qt::AlignLeft},
                     {QStringLiteral("Incoming Sequence Number"), 200, Qt::AlignLeft},
                     {QStringLiteral("Outgoing Sequence Number"), 200, Qt::AlignLeft}},
                    parent) {}

void SequenceNumberLogModel::AppendRow(const char (&dealerId)[6], std::uint32_t incoming,
                                       std::uint32_t outgoing) {
  const int row = static_cast<int>(m_vRows.size());
  // First and last are the same because the bounds are inclusive and one row is added.
  beginInsertRows({}, row, row);
  Row added{};
  CopyBoundedText(added.dealerId, FieldText(dealerId));
  added.incoming = incoming;
  added.outgoing = outgoing;
  m_vRows.push_back(added);
  endInsertRows();
}

int SequenceNumberLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_vRows.size());
}

QVariant SequenceNumberLogModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = m_vRows[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case 0: {
      const std::string_view id = FieldText(row.dealerId);
      // The length is passed along with the pointer, and the QString holds its own copy of the
      // characters.
      return QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size()));
    }
    case 1:
      return QString::number(row.incoming);
    case 2:
      return QString::number(row.outgoing);
    default:
      return {};
  }
}
