// Shows the crash notice in a box and waits until the operator closes it. The crash
// guardian runs it with the notice as its one argument where there is a display.
#include <QApplication>
#include <QMessageBox>
#include <QString>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString notice = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  QMessageBox box(QMessageBox::Critical, QStringLiteral("TarvenGateway"), notice, QMessageBox::Ok);
  // The gateway's box was system-modal: it stays above every other window.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
  return 0;
}
