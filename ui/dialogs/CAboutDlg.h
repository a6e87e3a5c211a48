// CAboutDlg: the About box: the program's icon, its name and version, and OK.
// Interface thread only.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
