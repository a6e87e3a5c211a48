#include "ui/dialogs/DialogFont.h"

#include <QApplication>
#include <QFontDatabase>

namespace {
// Metric twin of the Windows sans faces the resources name (set-up installs it); the
// wider default faces of Linux desktops would cut texts laid out for those widths.
const QString kSameWidthsFamily = QStringLiteral("Liberation Sans");
}  // namespace

QFont DialogFont(const QString& family, int pixelSize) {
  QFont font = QApplication::font();
  if (QFontDatabase::hasFamily(family)) {
    font = QFont(family);
  } else if (QFontDatabase::hasFamily(kSameWidthsFamily)) {
    font = QFont(kSameWidthsFamily);
  }
  font.setPixelSize(pixelSize);
  return font;
}

QFont InterfaceFont() { return DialogFont(QStringLiteral("MS Shell Dlg"), kDialogFontPixels); }
