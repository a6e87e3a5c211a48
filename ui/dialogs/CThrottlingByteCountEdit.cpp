#include "ui/dialogs/CThrottlingByteCountEdit.h"

#include <QKeyEvent>

namespace {

// Keys that type no character of their own: the editing keys the box acts on and
// the ones the dialog acts on.
bool TypesNoCharacter(int key) {
  return key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Return ||
         key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
         key == Qt::Key_Backtab;
}

}  // namespace

CThrottlingByteCountEdit::CThrottlingByteCountEdit(QWidget* parent) : QLineEdit(parent) {}

void CThrottlingByteCountEdit::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  if (!text.isEmpty() && !TypesNoCharacter(event->key())) {
    const QChar typed = text.front();
    if (text.size() != 1 || typed < QLatin1Char('0') || typed > QLatin1Char('9')) {
      event->accept();  // dropped
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}
