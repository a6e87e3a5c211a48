/*
 * Converts dialog units to pixels from the font of the control's window, then sizes dialogs,
 * places controls and widens texts that would be cut. Give the dialog its font and the control its
 * parent before calling; nothing is recomputed later.
 */
#include "ui/dialogs/DialogUnitLayout.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace {

struct BaseUnits {
  int horizontal;
  int vertical;
};

BaseUnits BaseUnitsOf(const QWidget* widget) {
  const QWidget* dialog = widget->window();
  const QFontMetrics metrics(dialog->font());
  // The average width of the Latin letters, as the dialog resources count it.
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Rounds the 52-letter average to the nearest pixel: an advance of 338 gives 13, then 14 / 2 =
  // 7.
  const int average = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  return {average > 0 ? average : 1, metrics.height() > 0 ? metrics.height() : 1};
}

// Multiplying first keeps the fraction: 7 units at base 6 give 42 / 4 = 10 pixels.
int Horizontal(const BaseUnits& base, int units) { return units * base.horizontal / 4; }
int Vertical(const BaseUnits& base, int units) { return units * base.vertical / 8; }

}  // namespace

void SizeInDialogUnits(QWidget* dialog, int w, int h) {
  const BaseUnits base = BaseUnitsOf(dialog);
  dialog->setFixedSize(Horizontal(base, w), Vertical(base, h));
}

void PlaceInDialogUnits(QWidget* control, int x, int y, int w, int h) {
  const BaseUnits base = BaseUnitsOf(control);
  control->setGeometry(Horizontal(base, x), Vertical(base, y), Horizontal(base, w),
                       Vertical(base, h));
}

void WidenToText(QWidget* dialog) {
  for (QWidget* control : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (qobject_cast<QLabel*>(control) == nullptr && qobject_cast<QCheckBox*>(control) == nullptr) {
      continue;
    }
    const int needed = control->sizeHint().width();
    // isHidden, unlike isVisible, is false for an ordinary child of a dialog not yet shown.
    if (!control->isHidden() && needed > control->width()) {
      control->resize(needed, control->height());
    }
  }
}
