#include "ui/statusbar/CFIXStatusBarWindows.h"

#include <QColor>
#include <QMainWindow>
#include <QPalette>
#include <QStatusBar>
#include <QString>
#include <QVBoxLayout>

#include "ui/statusbar/CFIXStatusBar.h"
#include "ui/statusbar/ComponentIcons.h"

CFIXStatusBarWindows::CFIXStatusBarWindows(QMainWindow* mainWindow)
    : m_pcMainWindow(mainWindow) {}

bool CFIXStatusBarWindows::HasMainWindow() const { return !m_pcMainWindow.isNull(); }

QPointer<CFIXStatusBar>& CFIXStatusBarWindows::Slot(StatusBarKind bar) {
  return bar == StatusBarKind::Information ? m_pcInformationBar : m_pcComponentBar;
}

CFIXStatusBar* CFIXStatusBarWindows::Bar(StatusBarKind bar) const {
  return bar == StatusBarKind::Information ? m_pcInformationBar.data() : m_pcComponentBar.data();
}

bool CFIXStatusBarWindows::CreateBar(StatusBarKind bar) {
  if (m_pcMainWindow.isNull() || Bar(bar) != nullptr) return false;
  if (m_pcHolder.isNull()) {
    // Both bars ride in the window's one status bar; as a permanent widget the
    // container stays in place while a status tip shows.
    auto* holder = new QStatusBar;  // owned by the main window once set
    holder->setSizeGripEnabled(false);
    auto* container = new QWidget;  // owned by the holder once added
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    holder->addPermanentWidget(container, 1);
    m_pcMainWindow->setStatusBar(holder);
    m_pcHolder = holder;
    m_pcContainer = container;
  }
  auto* created = new CFIXStatusBar(m_pcContainer);  // owned by the container
  m_pcContainer->layout()->addWidget(created);
  Slot(bar) = created;
  return true;
}

void CFIXStatusBarWindows::SetIndicators(StatusBarKind bar, const std::uint32_t* ids, int count) {
  if (CFIXStatusBar* target = Bar(bar)) target->SetIndicators(ids, count);
}

void CFIXStatusBarWindows::SetPaneInfo(StatusBarKind bar, int pane, std::uint32_t id, int width) {
  if (CFIXStatusBar* target = Bar(bar)) target->SetPaneInfo(pane, id, width);
}

void CFIXStatusBarWindows::SetPaneText(StatusBarKind bar, int pane, const std::string& text) {
  if (CFIXStatusBar* target = Bar(bar)) target->SetPaneText(pane, QString::fromStdString(text));
}

void CFIXStatusBarWindows::SetPaneIcon(StatusBarKind bar, int pane, StatusBarIcon icon) {
  if (CFIXStatusBar* target = Bar(bar)) target->SetPaneIcon(pane, &ComponentIcon(icon));
}

void CFIXStatusBarWindows::SetBackgroundColor(StatusBarKind bar, std::uint8_t red,
                                              std::uint8_t green, std::uint8_t blue) {
  CFIXStatusBar* target = Bar(bar);
  if (target == nullptr) return;
  const QColor colour(red, green, blue);
  target->SetBackgroundColor(colour);
  // The holder's thin edge around the bars takes their colour too.
  QPalette colours = m_pcHolder->palette();
  colours.setColor(QPalette::Window, colour);
  m_pcHolder->setPalette(colours);
  m_pcHolder->setAutoFillBackground(true);
}

void CFIXStatusBarWindows::SetMinimumHeight(StatusBarKind bar, int pixels) {
  if (CFIXStatusBar* target = Bar(bar)) target->setMinimumHeight(pixels);
}

void CFIXStatusBarWindows::ShowBar(StatusBarKind bar, bool show) {
  CFIXStatusBar* target = Bar(bar);
  if (target == nullptr) return;
  target->setVisible(show);
  // With both bars hidden the holder goes too, so no empty strip is left.
  const bool anyShown = (m_pcInformationBar && !m_pcInformationBar->isHidden()) ||
                        (m_pcComponentBar && !m_pcComponentBar->isHidden());
  m_pcHolder->setVisible(anyShown);
}
