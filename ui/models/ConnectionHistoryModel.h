// ConnectionHistoryModel: the rows of the connection-history list, one compact
// ConnectionHistoryRow per login or logoff event, in the order added. A cell's text
// is formed when the view asks for it. Interface thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <vector>

// One row of the history list; every text zero-terminated.
struct ConnectionHistoryRow {
  std::uint32_t time = 0;  // seconds since 1970 in local time, as the history holds it
  char dealerId[16] = {};  // at most 15 characters
  char statusText[12] = {};  // "Logged In" or "Logged Off"
  char address[33] = {};   // at most 32 characters
};

class ConnectionHistoryModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { DealerIdColumn, AddressColumn, StatusColumn, TimeColumn, ColumnCount };

  explicit ConnectionHistoryModel(QObject* parent = nullptr);

  // Appends the rows as one insertion.
  void AppendRows(std::vector<ConnectionHistoryRow> rows);
  // Frees every row.
  void Clear();
  const std::vector<ConnectionHistoryRow>& Rows() const { return m_vRows; }

  // The time of day of t: "%02d:%02d:%02d" of (t / 3600) mod 24, (t / 60) mod 60, t mod 60.
  static QString FormatTimeOfDay(std::uint32_t time);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<ConnectionHistoryRow> m_vRows;
};
