#include "ui/statusbar/CFIXStatusBar.h"

#include <QColor>
#include <QPalette>

#include "ui/dialogs/DialogFont.h"
#include "ui/statusbar/CFIXStatusBarPane.h"

CFIXStatusBar::CFIXStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  // The panes' widths are fixed pixels, so their font is set in pixels too; a pixel
  // under the dialogs' keeps the gateway's name whole beside its icon.
  setFont(DialogFont(QStringLiteral("MS Shell Dlg"), kDialogFontPixels - 1));
}

void CFIXStatusBar::SetIndicators(const std::uint32_t* ids, int count) {
  for (CFIXStatusBarPane* pane : m_vPanes) {
    removeWidget(pane);
    delete pane;
  }
  m_vPanes.clear();
  for (int index = 0; index < count; ++index) {
    auto* pane = new CFIXStatusBarPane(this);  // owned by this bar
    pane->SetInfo(ids[index], 0);
    addWidget(pane);
    pane->hide();
    m_vPanes.push_back(pane);
  }
}

CFIXStatusBarPane* CFIXStatusBar::Pane(int pane) const {
  if (pane < 0 || pane >= PaneCount()) return nullptr;
  return m_vPanes[static_cast<std::size_t>(pane)];
}

void CFIXStatusBar::SetPaneInfo(int pane, std::uint32_t id, int width) {
  if (CFIXStatusBarPane* target = Pane(pane)) target->SetInfo(id, width);
}

void CFIXStatusBar::SetPaneText(int pane, const QString& text) {
  if (CFIXStatusBarPane* target = Pane(pane)) target->SetText(text);
}

void CFIXStatusBar::SetPaneIcon(int pane, const QImage* icon) {
  if (CFIXStatusBarPane* target = Pane(pane)) target->SetIcon(icon);
}

void CFIXStatusBar::SetBackgroundColor(const QColor& colour) {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colour);
  setPalette(colours);
  setAutoFillBackground(true);
}
