// CThrottlingByteCountEdit: the throttling dialog's threshold box. Typed characters
// other than the digits and backspace are dropped; keys that type nothing (arrows,
// Delete, Enter, Esc) pass. Text pasted from the menu is not filtered. Interface
// thread only.
#pragma once

#include <QLineEdit>

class CThrottlingByteCountEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CThrottlingByteCountEdit(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
