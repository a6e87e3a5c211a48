// CFIXStatusBarManager: the model behind the two status bars (pane texts and the
// component states), owned by the moderator. For now only its shell: the moderator
// creates and deletes it; the panes and components come with the status bars.
// Interface thread only.
#pragma once

class CFIXStatusBarManager {
 public:
  CFIXStatusBarManager() = default;
  virtual ~CFIXStatusBarManager() = default;
  CFIXStatusBarManager(const CFIXStatusBarManager&) = delete;
  CFIXStatusBarManager& operator=(const CFIXStatusBarManager&) = delete;
};
