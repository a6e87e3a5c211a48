/*
 * Paints a rounded square with two letters at three sizes and gathers them into one shared icon.
 */
#include "ui/ProgramIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

QPixmap DrawProgramIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(24, 72, 132));
  // The half-pixel inset keeps the smoothed edge inside the pixmap. At size 48 the corner radius
  // is 8 and the letters' pixel size 24.
  painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 6.0, size / 6.0);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(size / 2);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("TG"));
  return pixmap;
}

}  // namespace

const QIcon& ProgramIcon() {
  // Drawn at the first call, which must come after the QApplication exists, since pixmaps need it.
  static const QIcon icon = [] {
    QIcon made;
    for (int size : {16, 32, 48}) made.addPixmap(DrawProgramIcon(size));
    return made;
  }();
  return icon;
}
