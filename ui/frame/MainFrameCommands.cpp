/*
 * Supplies the main menu as constant data: each row ties a command id to its popup, its text and
 * an optional key, and a separate function names the popups.
 */
#include "ui/frame/MainFrameCommands.h"

#include <array>

namespace {
using enum MainMenuPopup;

// Change the 14 together with the rows: one row too many does not compile, and one too few leaves
// a default entry at the end. The texts of the two connect items are only their first wording, as
// CMainFrame::UpdateCommandStates replaces them from the link states.
constexpr std::array<MainMenuItem, 14> kItems = {{
    {ID_FIXMAIN_START_MENU, Gateway, "&Start         \tF5", "F5"},
    {ID_FIXMAIN_STOP_MENU, Gateway, "St&op          \tF6", "F6"},
    {ID_FIXMAIN_CLOSE_MENU, Gateway, "&Close", nullptr},
    {ID_FIXMAIN_CONNECTIONLOGS_MENU, Logs, "&Connection Logs", nullptr},
    {ID_LOGS_SEQUENCENUMBERLOG, Logs, "&Sequence Number Log", nullptr},
    {ID_CONNECTION_HISTORY_LOG_MENU, Logs, "Connection &History", nullptr},
    {ID_LOG_GENERATE_INFO_MENU, Logs, "Generate Log", nullptr},
    {ID_THROTTLING_BYTE_CONFIGURATION_MENU, Configuration, "&Throttling Byte Count", nullptr},
    {ID_DISCONNECT_CLIENT_MENU, Configuration, "Disconnect Client", nullptr},
    {ID_BROADCAST_CONNECT_DISCONNECT_MENU, Broadcast, "&Connect", nullptr},
    {ID_BCAST_DELAY_MENU, Broadcast, "Bcast Delay", nullptr},
    {ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU, Broadcast, "NewsConnect", nullptr},
    {ID_TRANSACTIONAL_RECOVERY, Recovery, "Transactional ", nullptr},
    {ID_NON_TRANSACTIONAL_RECOVERY, Recovery, "NonTransactional ", nullptr},
}};
}  // namespace

std::span<const MainMenuItem> MainMenuItems() { return kItems; }

const char* MainMenuPopupTitle(MainMenuPopup popup) {
  switch (popup) {
    case Gateway:
      return "&TARVEN Gateway";
    case Logs:
      return "&Logs";
    case Configuration:
      return "&Configuration";
    case Broadcast:
      return "&Broadcast";
    case Recovery:
      return "Recovery";
  }
  // A value that no case names gets an empty title, never null.
  return "";
}
