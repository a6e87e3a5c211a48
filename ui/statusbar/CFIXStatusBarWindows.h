// CFIXStatusBarWindows: the status bars on the main window, the interface's side of
// CStatusBarWindows. The two bars stand one above the other, the information bar
// first, in one container that is the main window's status bar, so they keep to the
// bottom edge below every other part of the window. The widgets belong to the main
// window; this object only reaches them. Interface thread only.
#pragma once

#include <QPointer>

#include "core/StatusBarWindows.h"

class CFIXStatusBar;
class QMainWindow;
class QStatusBar;
class QVBoxLayout;
class QWidget;

class CFIXStatusBarWindows : public CStatusBarWindows {
 public:
  explicit CFIXStatusBarWindows(QMainWindow* mainWindow);

  bool HasMainWindow() const override;
  // Fails without a main window or when the bar exists already.
  bool CreateBar(StatusBarKind bar) override;
  void SetIndicators(StatusBarKind bar, const std::uint32_t* ids, int count) override;
  void SetPaneInfo(StatusBarKind bar, int pane, std::uint32_t id, int width) override;
  void SetPaneText(StatusBarKind bar, int pane, const std::string& text) override;
  void SetPaneIcon(StatusBarKind bar, int pane, StatusBarIcon icon) override;
  void SetBackgroundColor(StatusBarKind bar, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue) override;
  void SetMinimumHeight(StatusBarKind bar, int pixels) override;
  void ShowBar(StatusBarKind bar, bool show) override;

  // The bar, null until created and once the main window is gone.
  CFIXStatusBar* Bar(StatusBarKind bar) const;

 private:
  QPointer<CFIXStatusBar>& Slot(StatusBarKind bar);

  QPointer<QMainWindow> m_pcMainWindow;
  QPointer<QStatusBar> m_pcHolder;  // the main window's status bar, holding both bars
  QPointer<QWidget> m_pcContainer;
  QPointer<CFIXStatusBar> m_pcInformationBar;
  QPointer<CFIXStatusBar> m_pcComponentBar;
};
