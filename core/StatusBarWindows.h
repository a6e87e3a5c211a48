// The two status bars as the core sees them: the component numbers, the pane ids,
// and CStatusBarWindows, the interface's side of the bars. The status bar manager
// drives every step of the bars through it; the interface implements it over its
// main window, tests record it. Interface thread only.
#pragma once

#include <cstdint>
#include <string>

// Component numbers of the component bar; state 1 is up, any other down.
inline constexpr int COMPONENT_OMS = 0;
inline constexpr int COMPONENT_RECOVERY = 1;
inline constexpr int COMPONENT_CLIENT = 2;
inline constexpr int COMPONENT_BROADCAST = 3;
inline constexpr int COMPONENT_NEWS_BROADCAST = 4;

// Pane ids; 0 is a pane without an id of its own.
inline constexpr std::uint32_t ID_INDICATOR_USERS_CONNECTED = 32804;
inline constexpr std::uint32_t ID_INDICATOR_IP_ADDRESS = 32805;
inline constexpr std::uint32_t ID_INDICATOR_PORT = 32806;
inline constexpr std::uint32_t ID_INDICATOR_SERVER_IP_ADDRESS = 32807;
inline constexpr std::uint32_t ID_INDICATOR_GATEWAY = 32808;
inline constexpr std::uint32_t ID_INDICATOR_BROADCAST = 32811;
inline constexpr std::uint32_t ID_INDICATOR_SERVER_PORT = 32812;
inline constexpr std::uint32_t ID_INDICATOR_DATE_TIME = 32813;
inline constexpr std::uint32_t ID_INDICATOR_NEWS_BROADCAST = 32815;

// The information bar's panes and the component bar's panes, by index.
inline constexpr int INFO_PANE_USERS_CONNECTED = 0;
inline constexpr int INFO_PANE_DATE_TIME = 5;
inline constexpr int INFO_PANE_COUNT = 6;
inline constexpr int COMPONENT_PANE_COUNT = 5;

enum class StatusBarKind { Information, Component };
enum class StatusBarIcon { ComponentUp, ComponentDown, Clock };

class CStatusBarWindows {
 public:
  virtual ~CStatusBarWindows() = default;

  // Whether the application has its main window.
  virtual bool HasMainWindow() const = 0;
  // Creates the bar at the bottom edge of the main window, beneath the bars
  // created before it; false when it cannot.
  virtual bool CreateBar(StatusBarKind bar) = 0;
  // Lays the bar out with one empty pane per id, in order.
  virtual void SetIndicators(StatusBarKind bar, const std::uint32_t* ids, int count) = 0;
  // Gives a pane its id and its width in pixels.
  virtual void SetPaneInfo(StatusBarKind bar, int pane, std::uint32_t id, int width) = 0;
  virtual void SetPaneText(StatusBarKind bar, int pane, const std::string& text) = 0;
  // Puts the icon before the pane's text, in place of any icon it had.
  virtual void SetPaneIcon(StatusBarKind bar, int pane, StatusBarIcon icon) = 0;
  virtual void SetBackgroundColor(StatusBarKind bar, std::uint8_t red, std::uint8_t green,
                                  std::uint8_t blue) = 0;
  virtual void SetMinimumHeight(StatusBarKind bar, int pixels) = 0;
  virtual void ShowBar(StatusBarKind bar, bool show) = 0;
};
