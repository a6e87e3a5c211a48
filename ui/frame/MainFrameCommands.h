// The main window's commands and messages: every menu item with its command id,
// its popup and its text, kept in one table, and the message numbers the main
// window handles besides the ones the core and the dialogs define.
#pragma once

#include <cstdint>
#include <span>

inline constexpr std::uint32_t ID_FIXMAIN_START_MENU = 32800;
inline constexpr std::uint32_t ID_FIXMAIN_STOP_MENU = 32801;
inline constexpr std::uint32_t ID_FIXMAIN_CLOSE_MENU = 32802;
inline constexpr std::uint32_t ID_FIXMAIN_CONNECTIONLOGS_MENU = 32803;
inline constexpr std::uint32_t ID_LOGS_SEQUENCENUMBERLOG = 32771;
inline constexpr std::uint32_t ID_CONNECTION_HISTORY_LOG_MENU = 32772;
inline constexpr std::uint32_t ID_LOG_GENERATE_INFO_MENU = 32777;
inline constexpr std::uint32_t ID_THROTTLING_BYTE_CONFIGURATION_MENU = 32773;
inline constexpr std::uint32_t ID_DISCONNECT_CLIENT_MENU = 32778;
inline constexpr std::uint32_t ID_BROADCAST_CONNECT_DISCONNECT_MENU = 32774;
inline constexpr std::uint32_t ID_BCAST_DELAY_MENU = 32779;
inline constexpr std::uint32_t ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU = 32780;
inline constexpr std::uint32_t ID_TRANSACTIONAL_RECOVERY = 32782;
inline constexpr std::uint32_t ID_NON_TRANSACTIONAL_RECOVERY = 32783;

// The outside request to stop and close (SIGTERM, SIGINT), handled as this message.
inline constexpr std::uint32_t WM_STOP_AND_CLOSE = 0x4C5;
// The main window's one-second refresh.
inline constexpr std::uint32_t REFRESH_TIMER_ID = 32811;

// The five popups, in menu order.
enum class MainMenuPopup { Gateway, Logs, Configuration, Broadcast, Recovery };
inline constexpr int MAIN_MENU_POPUP_COUNT = 5;

struct MainMenuItem {
  std::uint32_t id;
  MainMenuPopup popup;
  const char* text;      // with the '&' of its mnemonic; a tab starts the key's text
  const char* shortcut;  // the accelerator, or null
};

// Every item of the main menu, popup by popup in menu order.
std::span<const MainMenuItem> MainMenuItems();
// The popup's title ("&TARVEN Gateway", ...).
const char* MainMenuPopupTitle(MainMenuPopup popup);
