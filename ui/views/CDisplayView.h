// CDisplayView: the report list that the three views share. It paints every row
// itself: dark grey rows (0x4A4A4A) with white text, also on a selected row, the
// highlight fill across the client width, the focus rectangle, and each cell's text
// fitted to its column with our own "..." (at most 259 characters of it are read).
// Its font is set in pixels, so the columns' pixel widths hold their texts at any
// font resolution, and its header takes the same font. Rows have one fixed height,
// so the view only asks its model for the rows it shows.
// Interface thread only.
#pragma once

#include <QColor>
#include <QString>
#include <QTableView>
#include <functional>

class CDisplayModel;
class QFontMetrics;
class QMdiSubWindow;

class CDisplayView : public QTableView {
  Q_OBJECT

 public:
  // The width in pixels of a text as it would be drawn.
  using TextWidth = std::function<int(const QString&)>;

  static constexpr int kMaxCellText = 259;

  explicit CDisplayView(QWidget* parent = nullptr);

  // The text itself when it fits `columnWidth` with `offset` to spare, else its
  // longest head that fits followed by "...", at worst its first character and "...".
  static QString FitTextWithEllipsis(const TextWidth& textWidth, const QString& text,
                                     int columnWidth, int offset);
  static QString FitTextWithEllipsis(const QFontMetrics& metrics, const QString& text,
                                     int columnWidth, int offset);

  // Once the view sits in its frame: the frame loses its minimise box. Each view adds
  // its own steps (columns, title, background).
  virtual void OnInitialUpdate(QMdiSubWindow* frame);

  QColor TextColour() const { return m_crText; }
  QColor BackgroundColour() const { return m_crBackground; }

 protected:
  // Puts the model under the view and sets the column widths from it.
  void SetDisplayModel(CDisplayModel* model);
  // Makes the background colour the list's own.
  void ApplyBackgroundColour();

  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void DrawItem(QPainter& painter, int row);
  void UpdateRowHeight();

  const QColor m_crText{0xFF, 0xFF, 0xFF};
  const QColor m_crEvenRow{0x4A, 0x4A, 0x4A};
  const QColor m_crOddRow{0x4A, 0x4A, 0x4A};
  const QColor m_crBackground{0x4A, 0x4A, 0x4A};
};
