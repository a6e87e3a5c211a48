/*
 * Sizes a local copy of the chosen font, so the application's own font stays unchanged.
 */
#include "ui/DialogFont.h"

#include <QApplication>
#include <QFontDatabase>

QFont DialogFont(const QString& family, int pointSize) {
  QFont font = QFontDatabase::hasFamily(family) ? QFont(family) : QApplication::font();
  font.setPointSize(pointSize);
  return font;
}
