/*
 * Builds a small modal box whose OK button ends exec through accept. Widgets and layouts belong to
 * the dialog, so the caller can keep it on the stack.
 */
#include "ui/dialogs/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/ProgramIcon.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About TarvenGateway"));
  setObjectName(QStringLiteral("IDD_ABOUTBOX"));
  // Widgets below are owned by the dialog.
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  auto* text = new QLabel(QStringLiteral("TarvenGateway Version 1.0"), this);
  text->setObjectName(QStringLiteral("version"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  // Made without a parent; addLayout below hands it to the outer layout.
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  // Comes last, because the size hint depends on the finished layout.
  setFixedSize(sizeHint());
}
