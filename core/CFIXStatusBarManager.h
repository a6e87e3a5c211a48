// CFIXStatusBarManager: the model behind the two status bars, owned by the
// moderator. It creates and fills the information bar and the component bar through
// the interface's CStatusBarWindows, keeps the component icons and the moderator's
// two connected flags, and refreshes the time and users panes. The flags are the
// moderator's words: this manager writes them, under the image lock, and nothing
// else does. Interface thread only.
#pragma once

#include <cstdint>

#include "core/StatusBarWindows.h"
#include "foundation/StatusWord.h"
#include "platform/CriticalSection.h"

class CFIXModerator;
struct ApplicationConstants;

class CFIXStatusBarManager {
 public:
  // What the manager reaches of its moderator; all of it outlives the manager.
  struct ModeratorWords {
    CFIXModerator* moderator = nullptr;            // the users pane; null leaves it alone
    const ApplicationConstants* constants = nullptr;  // BCastEnable; null reads as 0
    std::uint32_t* broadcastConnectedFlag = nullptr;
    std::uint32_t* newsBroadcastConnectedFlag = nullptr;
  };

  explicit CFIXStatusBarManager(ModeratorWords words);
  virtual ~CFIXStatusBarManager();
  CFIXStatusBarManager(const CFIXStatusBarManager&) = delete;
  CFIXStatusBarManager& operator=(const CFIXStatusBarManager&) = delete;

  // The interface's bars; without them the application has no main window. The
  // windows outlive the manager or are taken away first (null).
  void SetStatusBarWindows(CStatusBarWindows* windows);

  // Creates and fills both bars on the main window, once, at the end of start-up.
  StatusWord CreateNInitializeXchangeStatusBar();
  StatusWord CreateInfoStatusBar();
  StatusWord CreateComponentStatusBar();
  StatusWord InitializeInfoStatusBar();
  StatusWord InitializeComponentStatusBar();

  // Up icon for state 1, down for any other; components 0 to 4.
  StatusWord SetComponentImage(int* component, int state);
  // The connected flag of component 3 or 4; any other fails with the state untouched.
  StatusWord GetComponentImage(int* component, int* state);
  StatusWord SetOMSImage(int state);
  StatusWord SetRecoveryImage(int state);
  StatusWord SetClientImage(int state);
  // Changes nothing while BCastEnable is 0.
  StatusWord SetBroadcastImage(int state);
  StatusWord SetNewsBroadcastImage(int state);

  // Pane 5: the local time as "Dec-17-2026 13:47:36", English months in any locale.
  StatusWord UpdateTimePane();
  // Pane 0: "Users Connected : %ld" with the dealers logged in.
  StatusWord UpdateUsersConnectedPane();

  // Each does nothing until the bars are created.
  void ShowComponentStatusBar();
  void HideComponentStatusBar();
  void ShowInfoStatusBar();
  void HideInfoStatusBar();
  void ToggleComponentStatusBar();
  void ToggleInfoStatusBar();
  std::uint32_t IsComponentStatusBarVisible() const { return m_ulComponentStatusBarVisible; }
  std::uint32_t IsInfoStatusBarVisible() const { return m_ulInfoStatusBarVisible; }
  std::uint32_t GetSpareFlag() const { return m_ulSpareFlag; }
  // STATUS_FAILED when the application has no main window.
  StatusWord HasMainWindow() const;

 private:
  StatusWord InitializeDataMember();
  StatusWord CleanUp();
  bool BroadcastEnabled() const;
  // The setters' common run: under the image lock, the icon on one component pane
  // and its connected flag, unless the component is not enabled.
  StatusWord SetPaneImage(int pane, int state, std::uint32_t* flag, bool enabled = true);
  void ShowBar(StatusBarKind bar, bool show);

  const ModeratorWords m_stWords;
  CStatusBarWindows* m_pcWindows = nullptr;   // the application's side of the bars
  CStatusBarWindows* m_pcMainFrame = nullptr;  // taken when the bars are created
  std::uint32_t m_ulInfoStatusBarVisible = 0;
  std::uint32_t m_ulSpareFlag = 0;
  std::uint32_t m_ulComponentStatusBarVisible = 0;
  CCriticalSection m_csImage;
};
