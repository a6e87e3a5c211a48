/*
 * Draws one status bar pane by hand: the frame, an optional icon, then the text. The setters store
 * state and request a repaint, and painting reads that state later, so the image behind the icon
 * pointer must still exist at each paint.
 */
#include "ui/statusbar/CFIXStatusBarPane.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int kFrame = 1;
constexpr int kPadding = 1;
constexpr int kIconGap = 3;

}  // namespace

CFIXStatusBarPane::CFIXStatusBarPane(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  setVisible(false);
}

void CFIXStatusBarPane::SetInfo(std::uint32_t id, int width) {
  m_ulId = id;
  // A negative width is treated as 0, which also hides the pane.
  m_nWidth = width > 0 ? width : 0;
  setFixedWidth(m_nWidth);
  setVisible(m_nWidth > 0);
  updateGeometry();
}

void CFIXStatusBarPane::SetText(const QString& text) {
  if (text == m_strText) return;
  m_strText = text;
  update();
}

void CFIXStatusBarPane::SetIcon(const QImage* icon) {
  // Pointers are compared, not pixels, so altering the same image in place requests no repaint
  // here.
  if (icon == m_pcIcon) return;
  m_pcIcon = icon;
  update();
}

QRect CFIXStatusBarPane::TextRect() const {
  QRect inside = InsideRect();
  if (m_pcIcon != nullptr && !m_pcIcon->isNull()) {
    // In a pane whose inside starts at x = 2, a 16 pixel icon puts the text at 2 + 16 + 3 = 21.
    inside.setLeft(inside.left() + m_pcIcon->width() + kIconGap);
  }
  return inside;
}

QRect CFIXStatusBarPane::InsideRect() const {
  // The sides lose frame and padding, top and bottom only the frame: a pane of 100 by 20 leaves 96
  // by 18.
  return rect().adjusted(kFrame + kPadding, kFrame, -(kFrame + kPadding), -kFrame);
}

QSize CFIXStatusBarPane::sizeHint() const {
  return {m_nWidth, fontMetrics().height() + 2 * (kFrame + kPadding)};
}

// The height of 0 lets a layout make the pane lower than its line of text.
QSize CFIXStatusBarPane::minimumSizeHint() const { return {m_nWidth, 0}; }

void CFIXStatusBarPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect();
  // A sunken frame: dark above and to the left, light below and to the right.
  painter.setPen(QColor(128, 128, 128));
  painter.drawLine(frame.topLeft(), frame.topRight());
  painter.drawLine(frame.topLeft(), frame.bottomLeft());
  painter.setPen(QColor(255, 255, 255));
  painter.drawLine(frame.bottomLeft(), frame.bottomRight());
  painter.drawLine(frame.topRight(), frame.bottomRight());

  const QRect inside = InsideRect();
  // Set after the frame is drawn, so that a long text or a tall icon is cut off before it covers
  // the frame.
  painter.setClipRect(inside);
  if (m_pcIcon != nullptr && !m_pcIcon->isNull()) {
    // Centres the icon; one taller than the inside starts above it and is clipped at both ends.
    const int top = inside.top() + (inside.height() - m_pcIcon->height()) / 2;
    painter.drawImage(QPoint(inside.left(), top), *m_pcIcon);
  }
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strText);
}
