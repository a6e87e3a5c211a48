/*
 * Paints two white-on-colour icons at run time instead of loading image files. Each accessor hands
 * a background colour and a face function to MakeIcon, which has DrawIcon paint one pixmap per
 * size; the finished icon is kept for later calls.
 */
#include "ui/dialogs/DialogIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <functional>

namespace {

using DrawFace = std::function<void(QPainter&, double)>;

// Every face must set its own pen, because the painter arrives with none after the borderless
// background.
QPixmap DrawIcon(int size, const QColor& background, const DrawFace& face) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(background);
  painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 6.0, size / 6.0);
  face(painter, size);
  return pixmap;
}

// Each size is painted afresh, not scaled, so lines stay sharp: the size / 12 pen is 4 pixels wide
// at 48.
QIcon MakeIcon(const QColor& background, const DrawFace& face) {
  QIcon made;
  for (int size : {16, 32, 48}) made.addPixmap(DrawIcon(size, background, face));
  return made;
}

void ClockFace(QPainter& painter, double size) {
  const QPointF centre(size / 2, size / 2);
  QPen pen(Qt::white, size / 12, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, size * 0.34, size * 0.34);
  painter.drawLine(centre, centre + QPointF(0, -size * 0.24));
  painter.drawLine(centre, centre + QPointF(size * 0.18, 0));
}

void GaugeFace(QPainter& painter, double size) {
  const QRectF dial(size * 0.16, size * 0.22, size * 0.68, size * 0.68);
  QPen pen(Qt::white, size / 12, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(dial, 0, 180 * 16);  // the upper half, in sixteenths of a degree
  // The hub is the dial's centre: 0.22 + 0.68 / 2 = 0.56 of the size.
  const QPointF hub(size / 2, size * 0.56);
  painter.drawLine(hub, hub + QPointF(size * 0.22, -size * 0.22));
  painter.setBrush(Qt::white);
  painter.drawEllipse(hub, size / 16, size / 16);
}

}  // namespace

// The first call builds the pixmaps, so the application object must already exist.
const QIcon& ConnectionHistoryIcon() {
  static const QIcon icon = MakeIcon(QColor(28, 110, 84), ClockFace);
  return icon;
}

const QIcon& ThrottlingIcon() {
  static const QIcon icon = MakeIcon(QColor(150, 76, 20), GaugeFace);
  return icon;
}
