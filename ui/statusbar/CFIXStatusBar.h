// CFIXStatusBar: one of the two status bars, a row of fixed-width panes on a plain
// background. The status bar manager fills it through CFIXStatusBarWindows.
// Interface thread only.
#pragma once

#include <QStatusBar>
#include <cstdint>
#include <vector>

class CFIXStatusBarPane;
class QColor;
class QImage;
class QString;

class CFIXStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit CFIXStatusBar(QWidget* parent = nullptr);

  // Replaces the panes with one empty pane per id; a pane shows once it has a width.
  void SetIndicators(const std::uint32_t* ids, int count);
  // Calls for a pane outside the bar do nothing.
  void SetPaneInfo(int pane, std::uint32_t id, int width);
  void SetPaneText(int pane, const QString& text);
  void SetPaneIcon(int pane, const QImage* icon);
  void SetBackgroundColor(const QColor& colour);

  int PaneCount() const { return static_cast<int>(m_vPanes.size()); }
  // Null outside the bar.
  CFIXStatusBarPane* Pane(int pane) const;

 private:
  std::vector<CFIXStatusBarPane*> m_vPanes;  // children of this bar
};
