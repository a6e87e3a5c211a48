/*
 * Draws the three status bar icons with a painter instead of loading them, so the program needs no
 * image files for them. ComponentIcon is the way in: its first call builds all three images,
 * whichever icon was asked for, and later calls pick one of them by reference.
 */
#include "ui/statusbar/ComponentIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// An arrow in a 16 by 16 box: a triangular head and a shaft, pointing up or down.
QImage DrawArrow(bool up, const QColor& fill, const QColor& edge) {
  QImage image(kComponentIconSize, kComponentIconSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it is cleared first; what the shape leaves uncovered
  // stays transparent over the bar.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPolygonF arrow({{8, 1}, {15, 8}, {11, 8}, {11, 15}, {5, 15}, {5, 8}, {1, 8}});
  if (!up) {
    // Mirrors the arrow about the line y = 8: the tip at (8, 1) moves to (8, 15), while the head's
    // base at y = 8 stays put.
    for (QPointF& point : arrow) point.setY(16 - point.y());
  }
  painter.setPen(QPen(edge, 1));
  painter.setBrush(fill);
  painter.drawPolygon(arrow);
  return image;
}

QImage DrawClock() {
  QImage image(kComponentIconSize, kComponentIconSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 40, 40), 1.5));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(1, 1, 14, 14));
  // The hands at ten past ten, and the hour marks at 12, 3, 6 and 9.
  painter.setPen(QPen(QColor(40, 40, 40), 1.2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(8, 8), QPointF(5.5, 5));
  painter.drawLine(QPointF(8, 8), QPointF(11.5, 4));
  painter.setPen(QPen(QColor(90, 90, 90), 1));
  painter.drawLine(QPointF(8, 2.5), QPointF(8, 3.5));
  painter.drawLine(QPointF(13.5, 8), QPointF(12.5, 8));
  painter.drawLine(QPointF(8, 13.5), QPointF(8, 12.5));
  painter.drawLine(QPointF(2.5, 8), QPointF(3.5, 8));
  return image;
}

}  // namespace

const QImage& ComponentIcon(StatusBarIcon icon) {
  static const QImage up = DrawArrow(true, QColor(0, 170, 0), QColor(0, 90, 0));
  static const QImage down = DrawArrow(false, QColor(210, 0, 0), QColor(120, 0, 0));
  static const QImage clock = DrawClock();
  switch (icon) {
    case StatusBarIcon::ComponentUp: return up;
    case StatusBarIcon::ComponentDown: return down;
    case StatusBarIcon::Clock: return clock;
  }
  // Reached only by a value outside the three enumerators.
  return clock;
}
