// EngineConfiguration: the 5162-byte record handed to the engine's initialisation
// and its three recovery calls: two database parts, the gateway's constants, the
// three socket records, the local time and the news-queue flag. The engine reads it
// by offset: packed, little-endian, checked below. Plain data, built on the worker
// thread for one call. Constructing one needs the config library (the constants'
// and sockets' own constructors).
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/ApplicationConstants.h"
#include "config/DatabaseInformation.h"

#pragma pack(push, 1)

// One database logon as the engine takes it, zero-filled; each text ends in a zero.
struct EngineDatabasePart {
  char databaseName[49] = {};  // at most 48 characters
  char dsn[49] = {};           // at most 48 characters
  char userId[14] = {};        // at most 13 characters
  char password[14] = {};      // at most 13 characters; never logged or shown
  char databaseKind[101] = {}; // "LIVE"
  char server[33] = {};        // at most 32 characters
};

struct EngineConfiguration {
  EngineDatabasePart omsDatabase;
  EngineDatabasePart gatewayDatabase;
  ApplicationConstants applicationConstants;
  SocketInformation serverSocket;
  SocketInformation clientSocket;
  SocketInformation newsBroadcastSocket;
  std::uint32_t localTime = 0;  // local standard time, seconds since 1970
  std::uint16_t newsQueueFlag = 0;
};

#pragma pack(pop)

static_assert(sizeof(EngineDatabasePart) == 260);
static_assert(offsetof(EngineDatabasePart, databaseName) == 0);
static_assert(offsetof(EngineDatabasePart, dsn) == 49);
static_assert(offsetof(EngineDatabasePart, userId) == 98);
static_assert(offsetof(EngineDatabasePart, password) == 112);
static_assert(offsetof(EngineDatabasePart, databaseKind) == 126);
static_assert(offsetof(EngineDatabasePart, server) == 227);

static_assert(sizeof(EngineConfiguration) == 5162);
static_assert(offsetof(EngineConfiguration, omsDatabase) == 0);
static_assert(offsetof(EngineConfiguration, gatewayDatabase) == 260);
static_assert(offsetof(EngineConfiguration, applicationConstants) == 520);
static_assert(offsetof(EngineConfiguration, serverSocket) == 4520);
static_assert(offsetof(EngineConfiguration, clientSocket) == 4732);
static_assert(offsetof(EngineConfiguration, newsBroadcastSocket) == 4944);
static_assert(offsetof(EngineConfiguration, localTime) == 5156);
static_assert(offsetof(EngineConfiguration, newsQueueFlag) == 5160);
