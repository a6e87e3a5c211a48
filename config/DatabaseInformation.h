// DatabaseInformation: one ODBC logon (the OMS database or the gateway's own), 278
// bytes, copied field by field into the engine's configuration. SocketInformation:
// the settings of one of the engine's three socket roles, 212 bytes, copied whole
// into the engine's configuration, so its layout is shared with the engine.
// Plain data: filled at start-up on the UI thread, read afterwards without a lock.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t DATABASE_KIND_OMS = 1;
inline constexpr std::uint32_t DATABASE_KIND_GATEWAY = 2;
inline constexpr std::uint32_t SOCKET_KIND_SERVER = 1;
inline constexpr std::uint32_t SOCKET_KIND_CLIENT = 2;
inline constexpr std::uint32_t SOCKET_KIND_NEWS_BROADCAST = 3;

#pragma pack(push, 1)

struct DatabaseInformation {
  // Every field zero.
  DatabaseInformation();
  // Field by field, each within its bound; the server gets no terminator written.
  void CopyFrom(const DatabaseInformation& other);

  std::uint32_t retainPasswordState;
  char databaseType[101];
  char dsn[49];
  char database[49];
  char userId[14];
  char retainPassword[14];
  char password[14];  // never logged or shown
  char server[33];
};

struct SocketInformation {
  // Every field zero.
  SocketInformation();

  char ipAddress[33];
  std::uint16_t port;
  std::uint16_t securePort;
  char udpIpAddress[33];
  std::uint16_t udpPort;
  char tcpIpAddress[33];
  std::uint16_t tcpPort;
  std::uint32_t type;  // 1 client (or news), 2 server, 0 other
  char whiteListedIPs[101];
};

#pragma pack(pop)

static_assert(sizeof(DatabaseInformation) == 278);
static_assert(offsetof(DatabaseInformation, retainPasswordState) == 0);
static_assert(offsetof(DatabaseInformation, databaseType) == 4);
static_assert(offsetof(DatabaseInformation, dsn) == 105);
static_assert(offsetof(DatabaseInformation, database) == 154);
static_assert(offsetof(DatabaseInformation, userId) == 203);
static_assert(offsetof(DatabaseInformation, retainPassword) == 217);
static_assert(offsetof(DatabaseInformation, password) == 231);
static_assert(offsetof(DatabaseInformation, server) == 245);

static_assert(sizeof(SocketInformation) == 212);
static_assert(offsetof(SocketInformation, ipAddress) == 0);
static_assert(offsetof(SocketInformation, port) == 33);
static_assert(offsetof(SocketInformation, securePort) == 35);
static_assert(offsetof(SocketInformation, udpIpAddress) == 37);
static_assert(offsetof(SocketInformation, udpPort) == 70);
static_assert(offsetof(SocketInformation, tcpIpAddress) == 72);
static_assert(offsetof(SocketInformation, tcpPort) == 105);
static_assert(offsetof(SocketInformation, type) == 107);
static_assert(offsetof(SocketInformation, whiteListedIPs) == 111);
