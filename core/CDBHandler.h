// CDBHandler: one ODBC data source of the gateway, given by a DatabaseInformation
// logon, and the start check of the recovery queues. The start checks prove with it
// that the OMS database and the gateway's own database can be opened with their
// logons, and on the gateway's own database read this gateway's recovery instances
// and probe each recovery queue, creating a local private queue for one that cannot
// be opened. A handler is used by one thread at a time (the request worker during
// the start checks) and takes no lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/DatabaseInformation.h"
#include "foundation/StatusWord.h"
#include "platform/OdbcSession.h"

// The status lines the handler shows: the moderator's line and the application's
// status hub. The moderator hands itself in when it creates the handler; a handler
// without one behaves as when the moderator is absent.
class CDBHandlerDisplay {
 public:
  virtual ~CDBHandlerDisplay() = default;
  // CFIXModerator::DisplayStatusString.
  virtual void DisplayStatusString(const std::string& text, std::int32_t statusType) = 0;
  // CFIXGatewayApp::DisplayStatusStringInListView.
  virtual void DisplayStatusStringInListView(const std::string& text, std::int32_t logFlag,
                                             std::int32_t statusType) = 0;
};

class CDBHandler {
 public:
  explicit CDBHandler(CDBHandlerDisplay* display = nullptr);
  virtual ~CDBHandler();
  CDBHandler(const CDBHandler&) = delete;
  CDBHandler& operator=(const CDBHandler&) = delete;

  // Copies the logon record field by field; a null record fails.
  StatusWord InitializeDBHandler(const DatabaseInformation* databaseInformation);
  // Opens the handler's connection, read-only, with the query time-out; an open
  // connection is kept as it is.
  StatusWord OpenDatabaseConnection();
  // A trial logon on a second connection, closed again at once.
  StatusWord CheckIfDatabaseExistNAuthenticateDatabaseUser();
  // Closes the connection when open. Always STATUS_OK.
  StatusWord CloseDatabaseConnection();
  // Reads this gateway's recovery instances and checks every recovery queue; a
  // closed connection passes without a look.
  StatusWord CheckRecoveryQueues();
  // Probes one recovery queue: fails when it cannot be opened or holds a message.
  StatusWord CheckRecoveryQueues(const char* queuePath);
  // Creates the local private queue of a recovery queue (an existing one fails).
  StatusWord CreateRecoveryQ(const char* queuePath);
  // 1 while the connection is open, else 0.
  int IsDatabaseOpen() const;
  // Copies the logon record out; a null argument fails.
  StatusWord GetDatabaseInfo(DatabaseInformation* databaseInformation) const;
  // The handler's connection, for the moderator's look-ups on the same database while
  // the start checks hold it open; owned by the handler.
  OdbcConnection* GetDatabase() { return &m_cDatabase; }
  // Asks the gateway database's stored procedure whether the address is this
  // gateway's: success when it returns 1 or more.
  StatusWord IsCurrentMachineIPValid(const std::string& machineAddress);
  // The PortNumber of the gateway configuration row of the address (the last such
  // row); with no row the port is left as it was.
  StatusWord FetchPortByIPFromDB(const char** gatewayAddress, std::uint16_t* port);
  // Probes one recovery queue through the queue handler: opens it for receiving and
  // peeks without waiting, so a waiting message stays where it is.
  StatusWord CheckRecoveryQueuesMSMQ(const char* queuePath);

  // Seconds; governs every query on the connection opened afterwards.
  void SetQueryTimeOut(std::uint32_t seconds) { m_dwQueryTimeOut = seconds; }
  // The terminal id the recovery instances are read for; owned by the caller.
  void SetFIXGWId(const char* gatewayId) { m_pcFIXGWId = gatewayId; }

 private:
  void CleanUp();
  void ShowModeratorLine(const std::string& text);
  // Logs and shows why a recovery queue path cannot be used; true when it can.
  bool IsUsableQueuePath(std::string_view path, const char* functionName);

  DatabaseInformation m_stDatabaseInformation;
  OdbcConnection m_cDatabase;
  std::uint32_t m_dwQueryTimeOut = 0;
  const char* m_pcFIXGWId = nullptr;
  CDBHandlerDisplay* m_pcDisplay = nullptr;
};
