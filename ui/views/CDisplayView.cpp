/*
 * Paints a table view's rows itself instead of through item delegates. paintEvent fills the
 * exposed area, works out which rows it touches and passes each to DrawItem, which lays the row's
 * fill, cell texts and focus frame over one another in that order. DrawItem cuts each text with
 * FitTextWithEllipsis before drawing it, because the drawing itself does not clip. Font changes
 * run through changeEvent to UpdateRowHeight, so row height and header keep in step with the font.
 */
#include "ui/views/CDisplayView.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "ui/dialogs/DialogFont.h"
#include "ui/models/CDisplayModel.h"

namespace {
const QString kEllipsis = QStringLiteral("...");
// Each offset is twice the margin below it, for the left and right sides of a cell. A 100 pixel
// column thus leaves 96 pixels for text in the first column and 88 in a further one; change an
// offset and its margin together.
constexpr int kFirstColumnOffset = 4;
constexpr int kFurtherColumnOffset = 12;
constexpr int kFirstColumnMargin = 2;
constexpr int kFurtherColumnMargin = 6;
constexpr int kTextFlags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
}  // namespace

CDisplayView::CDisplayView(QWidget* parent) : QTableView(parent) {
  // Whole rows are selected because DrawItem asks isRowSelected, which holds only when the full
  // row is in the selection.
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  setFont(InterfaceFont());
  UpdateRowHeight();
}

QString CDisplayView::FitTextWithEllipsis(const TextWidth& textWidth, const QString& text,
                                          int columnWidth, int offset) {
  if (text.isEmpty() || textWidth(text) + offset <= columnWidth) return text;
  const QString copy = text.left(kMaxCellText);
  const int ellipsisWidth = textWidth(kEllipsis);
  // Starts one character short, since the whole text has already failed to fit, and drops one at a
  // time. With 6 pixels for every character and dot, a 14 character text in a column of 80 with
  // offset 12 needs 96; nine characters and the dots need 84, eight need 78, so eight are kept.
  qsizetype length = copy.size() - 1;
  for (; length > 1; --length) {
    if (textWidth(copy.left(length)) + offset + ellipsisWidth <= columnWidth) break;
  }
  // The loop stops at length 1 without measuring it, so this result can still be wider than the
  // column. A single character that does not fit starts at length 0 and is raised to 1 here.
  return copy.left(length < 1 ? 1 : length) + kEllipsis;
}

QString CDisplayView::FitTextWithEllipsis(const QFontMetrics& metrics, const QString& text,
                                          int columnWidth, int offset) {
  return FitTextWithEllipsis([&metrics](const QString& part) { return metrics.horizontalAdvance(part); },
                             text, columnWidth, offset);
}

void CDisplayView::OnInitialUpdate(QMdiSubWindow* frame) {
  if (frame != nullptr) frame->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
}

void CDisplayView::SetDisplayModel(CDisplayModel* model) {
  // The model goes in first because the widths belong to columns that exist only once it is set.
  // It must not be null: its columns are read straight away.
  setModel(model);
  const auto& columns = model->Columns();
  for (std::size_t column = 0; column < columns.size(); ++column) {
    setColumnWidth(static_cast<int>(column), columns[column].width);
  }
}

void CDisplayView::ApplyBackgroundColour() {
  QPalette colours = palette();
  colours.setColor(QPalette::Base, m_crBackground);
  colours.setColor(QPalette::Text, m_crText);
  setPalette(colours);
}

void CDisplayView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() != QEvent::FontChange) return;
  // The header follows the list's font, also where the platform gives headers a font
  // of their own.
  horizontalHeader()->setFont(font());
  UpdateRowHeight();
}

void CDisplayView::UpdateRowHeight() {
  // The header's own minimum could otherwise hold rows taller than the font asks for. A font 13
  // pixels high gives rows of 17.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void CDisplayView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.fillRect(area, m_crBackground);
  if (model() == nullptr) return;
  const int rows = model()->rowCount(rootIndex());
  if (rows == 0) return;
  const int first = rowAt(area.top());
  if (first < 0) return;  // the area lies below the last row
  int last = rowAt(area.bottom());
  // rowAt gives -1 below the last row, so an area reaching past the end stops at that row. With 5
  // rows of 17 pixels and an area down to 199, last becomes 4.
  if (last < 0) last = rows - 1;
  painter.setFont(font());
  for (int row = first; row <= last; ++row) DrawItem(painter, row);
}

void CDisplayView::DrawItem(QPainter& painter, int row) {
  const QAbstractItemModel* const rows = model();
  const int columns = rows->columnCount(rootIndex());
  if (columns == 0) return;
  const int top = rowViewportPosition(row);
  const int height = rowHeight(row);
  const int left = columnViewportPosition(0);
  int right = columnViewportPosition(columns - 1) + columnWidth(columns - 1);
  // The fill reaches the viewport's right edge even when the columns end before it.
  if (right < viewport()->width()) right = viewport()->width();
  const QRect rowRect(left, top, right - left, height);

  const bool focused = hasFocus();
  // Without keyboard focus a selected row is painted like the others, though it stays selected.
  const bool selected = focused && selectionModel() != nullptr &&
                        selectionModel()->isRowSelected(row, rootIndex());
  if (selected) {
    painter.fillRect(rowRect, palette().color(QPalette::Highlight));
  } else {
    painter.fillRect(rowRect, row % 2 == 1 ? m_crOddRow : m_crEvenRow);
  }

  // White text on every row, the selected one included.
  painter.setPen(m_crText);
  const QFontMetrics metrics(font());
  const auto cellText = [&](int column) {
    return rows->data(rows->index(row, column, rootIndex()), Qt::DisplayRole)
        .toString()
        .left(kMaxCellText);
  };

  const QRect label(columnViewportPosition(0), top, columnWidth(0), height);
  const QString first = FitTextWithEllipsis(metrics, cellText(0), label.width(), kFirstColumnOffset);
  painter.drawText(label.adjusted(kFirstColumnMargin, 0, -kFirstColumnMargin, 0),
                   kTextFlags | Qt::AlignLeft, first);

  int cellLeft = label.right() + 1;
  for (int column = 1; column < columns; ++column) {
    const QRect cell(cellLeft, top, columnWidth(column), height);
    // Moved on before the empty test below, so a skipped cell still takes up its width. QRect's
    // right edge is inclusive: a cell at 0 of width 100 ends at 99 and the next starts at 100.
    cellLeft = cell.right() + 1;
    const QString text = cellText(column);
    if (text.isEmpty()) continue;
    const QString fitted = FitTextWithEllipsis(metrics, text, cell.width(), kFurtherColumnOffset);
    int alignment = Qt::AlignLeft;
    // A shortened text stays left aligned whatever the column asks for. A column whose header
    // gives no alignment yields 0 and is left aligned too.
    if (fitted == text) {
      const int format =
          rows->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
      if (format & Qt::AlignRight) alignment = Qt::AlignRight;
      if (format & Qt::AlignHCenter) alignment = Qt::AlignHCenter;
    }
    painter.drawText(cell.adjusted(kFurtherColumnMargin, 0, -kFurtherColumnMargin, 0),
                     kTextFlags | alignment, fitted);
  }

  // Drawn last, so that neither the row's fill nor its texts cover the frame.
  if (focused && currentIndex().isValid() && currentIndex().row() == row) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rowRect;
    option.backgroundColor = selected ? palette().color(QPalette::Highlight) : m_crEvenRow;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}
