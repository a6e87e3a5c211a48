// The moderator's life, the fetch of its configuration records, the records handed
// to the engine, the local address and ports, and the three recovery calls.
#include "core/CFIXModerator.h"

#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "config/ApplicationConfig.h"
#include "config/CRegistryFetcher.h"
#include "config/DatabaseConfig.h"
#include "config/Exception.h"
#include "config/StartupConfig.h"
#include "core/CAncillaryDrainer.h"
#include "core/CFIXConnectionInfoManager.h"
#include "core/CFIXDialogManager.h"
#include "core/CFIXStatusBarManager.h"
#include "engine/EngineConfiguration.h"
#include "engine/Pelgrane.h"
#include "foundation/BoundedText.h"
#include "foundation/CUtilityManager.h"
#include "foundation/ErrorReport.h"
#include "platform/Clock.h"
#include "platform/HostAddress.h"

// The constructor does not store the new object here, so creating a moderator alone does not make
// it reachable for the engine's callbacks. CleanUp takes it out again.
std::atomic<CFIXModerator*> m_pcFIXModerator{nullptr};

namespace {

constexpr const char* kClassName = "CFIXModerator";
constexpr const char* kStartupConfigPath = "StartupConfig.xml";
constexpr std::size_t kConfigFileNameLength = 25;

// An owned object, or null when memory runs out (the caller logs its line).
template <class T, class... Arguments>
std::unique_ptr<T> Create(Arguments&&... arguments) {
  // Only a lack of memory becomes null. Whatever else a constructor throws passes through, which
  // is how an Exception from a configuration reader gets to the handler in InitialiseDataMembers.
  try {
    return std::make_unique<T>(std::forward<Arguments>(arguments)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Serves both databases, so the OMS and the gateway logon are held to the same limits. The fields
// are copied one by one because the engine's part is a type of its own.
void FillDatabasePart(EngineDatabasePart& part, const DatabaseInformation& logon) {
  CopyBoundedText(part.databaseName, FieldText(logon.database), 48);
  CopyBoundedText(part.dsn, FieldText(logon.dsn), 48);
  CopyBoundedText(part.userId, FieldText(logon.userId), 13);
  CopyBoundedText(part.password, FieldText(logon.password), 13);
  CopyBoundedText(part.databaseKind, FieldText(logon.databaseType), 100);
  CopyBoundedText(part.server, FieldText(logon.server), 32);
}

}  // namespace

CFIXModerator::CFIXModerator(OperatorInterface operatorInterface)
    : m_stOperatorInterface(operatorInterface) {
  // Without a front end nothing is built and each owned pointer stays null. The object can still
  // be destroyed, because CleanUp copes with null pointers.
  if (!ErrorReport::HasFrontEnd()) return;
  if (InitialiseDataMembers() == STATUS_FAILED) {
    ErrorReport report(kClassName, "CFIXModerator Constructor");
    report.Report(-9950, SEVERITY_HIGH, "InitialiseDataMembers failed.");
  }
}

CFIXModerator::~CFIXModerator() { CleanUp(); }

// Builds the owned objects first, then reads the startup file, which names the two other
// configuration files, and then builds their readers. The first failure ends it and leaves the
// later pointers null; FetchDBInformationFromXML finds a missing reader by that and fails
// start-up.
StatusWord CFIXModerator::InitialiseDataMembers() {
  ErrorReport report(kClassName, "InitialiseDataMembers");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  m_usNewsQueueFlag = 0;
  auto missing = [&](const char* text) {
    report.Report(-9950, SEVERITY_HIGH, text);
    return STATUS_FAILED;
  };
  std::string reading = kStartupConfigPath;  // the file whose reader is being built
  try {
    if (!(m_pcRegistryFetcher = Create<CRegistryFetcher>())) {
      return missing("Failed to allocate menory for Registry Fetecher.");
    }
    // The handler gets the address of a member of this object. m_cDatabaseDisplay must therefore
    // outlive it, which CleanUp ensures by deleting the handler before the members go.
    if (!(m_pcDBHandler = Create<CDBHandler>(&m_cDatabaseDisplay))) {
      return missing("Failed to allocate menory for Database Handler.");
    }
    if (!(m_pcAncillaryDrainer = Create<CAncillaryDrainer>())) {
      return missing("Failed to allocate menory for Ancillary Drainer.");
    }
    if (!(m_pcConnectionInfoManager = Create<CFIXConnectionInfoManager>(
              m_stOperatorInterface.viewManager, &m_ulNewsMISFlag))) {
      return missing("Failed to allocate menory for ConnectionInfoManager FIX.");
    }
    // The status bar manager receives addresses of the live constants and flags, not values. These
    // members must stay where they are for as long as it exists.
    if (!(m_pcStatusBarManager = Create<CFIXStatusBarManager>(CFIXStatusBarManager::ModeratorWords{
              this, &m_stApplicationConstants, &m_ulBroadcastConnectedFlag,
              &m_ulNewsBroadcastConnectedFlag}))) {
      return missing("Failed to allocate menory for Status Bar.");
    }
    if (!(m_pcDialogManager = Create<CFIXDialogManager>())) {
      return missing("Failed to allocate menory for Dialog manager.");
    }
    if (!(m_pcStartupConfig = Create<StartupConfig>(std::string(kStartupConfigPath)))) {
      return missing("Failed to allocate menory for Startup Config.");
    }

    // The clearing has to come before GetStartupAppConfig, which writes into
    // m_stApplicationConstants; done later it would wipe the file names needed just below.
    std::memset(static_cast<void*>(&m_stApplicationConstants), 0, sizeof m_stApplicationConstants);
    std::memset(static_cast<void*>(&m_stOMSDatabase), 0, sizeof m_stOMSDatabase);
    std::memset(static_cast<void*>(&m_stGatewayDatabase), 0, sizeof m_stGatewayDatabase);
    std::memset(static_cast<void*>(&m_stServerSocket), 0, sizeof m_stServerSocket);
    std::memset(static_cast<void*>(&m_stClientSocket), 0, sizeof m_stClientSocket);
    m_pcStartupConfig->GetStartupAppConfig(&m_stApplicationConstants);

    // A name from the startup file counts only up to 25 characters: one of 30 loses its last 5,
    // and the shortened name is the one opened. The same holds for the application file.
    const std::string databaseFile(FieldText(m_stApplicationConstants.CONFIGFILENAME).substr(
        0, kConfigFileNameLength));
    const std::string applicationFile(
        FieldText(m_stApplicationConstants.MESSAGESFILENAMEKRV).substr(0, kConfigFileNameLength));
    // Tested before either reader exists, so with encryption switched on both stay null and the
    // later fetch fails too.
    if (m_stApplicationConstants.XMLENCRYPTION != 0) {
      return missing("XMLEncryption is on. Please turn-off.");
    }
    reading = databaseFile;
    if (!(m_pcDatabaseConfig = Create<DatabaseConfig>(databaseFile))) {
      return missing("Failed to allocate menory for Database Config.");
    }
    reading = applicationFile;
    if (!(m_pcApplicationConfig = Create<ApplicationConfig>(applicationFile))) {
      return missing("Failed to allocate menory for Application Config.");
    }
  } catch (const Exception& error) {
    // The error says what is wrong; the operator also needs the file it is in, which
    // only some of the texts name.
    std::string text = error.what();
    // rfind from position 0 asks whether the detail starts with the file name. With reading
    // "StartupConfig.xml", a detail "StartupConfig.xml: no root" leaves what() as it is; a detail
    // "no root" of type T gives "T: StartupConfig.xml: no root", and an empty detail gives "T:
    // StartupConfig.xml".
    if (error.Detail().rfind(reading + ": ", 0) != 0) {
      text = error.Type() + ": " + reading + (error.Detail().empty() ? "" : ": " + error.Detail());
    }
    report.Report(-9950, SEVERITY_HIGH, text);
    return missing("Failed to allocate menory for Config Files.");
  }

  m_ulGatewayState.store(GATEWAY_STATE_IDLE);
  m_ulConnectionLogViewState = WINDOW_STATE_NONE;
  m_ulSequenceNumberLogViewState = WINDOW_STATE_NONE;
  m_ulConnectionHistoryDlgState = WINDOW_STATE_NONE;
  m_ulThrottlingDlgState = WINDOW_STATE_NONE;
  m_ulBroadcastConnectedFlag = 0;
  m_ulNewsBroadcastConnectedFlag = 0;
  m_ulNewsMISFlag = 0;
  // The address and the two ports are declared GUARDED_BY this lock, so it is taken even here,
  // during construction. It is held until the function returns.
  std::lock_guard lock(m_csRecords);
  CopyBoundedText(m_szLocalIpAddress, "");
  m_usClientPort = 0;
  m_usClientSecurePort = 0;
  return STATUS_OK;
}

StatusWord CFIXModerator::CleanUp() {
  // The worker goes first: no request may run on what is deleted below.
  if (m_pcAncillaryDrainer && m_pcAncillaryDrainer->IsFrameworkStarted()) {
    ResetAncillaryDrainerFramework();
  }
  {
    // The engine's callbacks reach the moderator through m_pcFIXModerator: once a
    // callback in hand has finished, none reaches this object again.
    std::unique_lock gate = LockOutCallbacks();
    CFIXModerator* self = this;
    // Clears the global pointer only if it still names this object, so destroying one moderator
    // does not unregister another. A failed exchange writes the value it found into its first
    // argument, which is why a local copy of this is passed.
    m_pcFIXModerator.compare_exchange_strong(self, nullptr);
  }
  // The gate is already released here: a callback that gets in now finds the null pointer.
  // Resetting an empty pointer does nothing, so this also works after a construction that stopped
  // halfway.
  m_pcRegistryFetcher.reset();
  m_pcDBHandler.reset();
  m_pcAncillaryDrainer.reset();
  m_pcStatusBarManager.reset();
  m_pcDialogManager.reset();
  m_pcStartupConfig.reset();
  m_pcDatabaseConfig.reset();
  m_pcApplicationConfig.reset();
  m_pcConnectionInfoManager.reset();
  return STATUS_OK;
}

StatusWord CFIXModerator::InitializeFIXGatewayModerator() {
  ErrorReport report(kClassName, "InitializeFIXGatewayModerator");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (FetchDBInformationFromXML() == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_HIGH, "FetchInformationFromXML failed.");
    return STATUS_FAILED;
  }
  // The worker starts last because it reads most of the records without a lock; they must be
  // complete before its thread exists.
  if (CreateNStartAncillaryDrainerFramework() == STATUS_FAILED) return STATUS_FAILED;
  return STATUS_OK;
}

// Reads in a fixed order and stops at the first failure, leaving the records read so far filled.
// The log and encryption settings are pushed only after each read has succeeded.
StatusWord CFIXModerator::FetchDBInformationFromXML() {
  ErrorReport report(kClassName, "FetchDBInformationFromXML");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  auto fail = [&](const char* text) {
    report.Report(-9950, SEVERITY_HIGH, text);
    return STATUS_FAILED;
  };
  if (!m_pcDatabaseConfig) return fail("Database config handle NULL.");
  if (!m_pcApplicationConfig) return fail("Application config handle NULL.");

  DatabaseConfig& database = *m_pcDatabaseConfig;
  if (database.GetDatabaseValuesFromXML(&m_stGatewayDatabase, DATABASE_KIND_GATEWAY) ==
      STATUS_FAILED) {
    return fail("GetDatabaseValuesFromXML for ULMA-TARVEN failed.");
  }
  if (database.GetDatabaseValuesFromXML(&m_stOMSDatabase, DATABASE_KIND_OMS) == STATUS_FAILED) {
    return fail("GetDatabaseValuesFromXML for OMS failed.");
  }
  // m_stApplicationConstants is filled in stages: by the startup file at construction, by this
  // call, and by GetApplicationConstantsFromXML below. Clearing it between the stages would lose
  // what the earlier ones read.
  if (database.GetAppInformationFromXML(&m_stApplicationConstants) == STATUS_FAILED) {
    return fail("GetAppInformationFromXML for OMS failed.");
  }
  {
    std::lock_guard lock(m_csRecords);
    if (database.GetSocketInformationFromXML(&m_stServerSocket, SOCKET_KIND_SERVER) ==
        STATUS_FAILED) {
      return fail("GetSocketInformationFromXML for OMS failed.");
    }
    if (database.GetSocketInformationFromXML(&m_stClientSocket, SOCKET_KIND_CLIENT) ==
        STATUS_FAILED) {
      return fail("GetSocketInformationFromXML for ULMA-TARVEN failed.");
    }
    if (database.GetSocketInformationFromXML(&m_stNewsBroadcastSocket,
                                             SOCKET_KIND_NEWS_BROADCAST) == STATUS_FAILED) {
      return fail("GetSocketInformationFromXML for ULMA-TARVEN failed.");
    }
    // The news broadcast record takes the client socket's address, so this must come after both
    // reads; otherwise the read of the news record could overwrite it or the address would not be
    // there yet.
    CopyBoundedText(m_stNewsBroadcastSocket.ipAddress, FieldText(m_stClientSocket.ipAddress), 32);
  }
  if (m_pcApplicationConfig->GetApplicationConstantsFromXML(&m_stApplicationConstants) ==
      STATUS_FAILED) {
    return fail("GetApplicationConstantsFromXML for ULMA-TARVEN failed.");
  }

  const ApplicationConstants& constants = m_stApplicationConstants;
  const std::string tenantId(FieldText(constants.TenentId));
  const std::string managerInstanceId(FieldText(constants.ManagerInstanceID));
  SetLogGenerateConfig(constants.VX_OMSLog, constants.VX_TARVENLog, constants.VX_LOGINLOGOFFLog,
                       0, 0, constants.ErrorLogDrainer, constants.ErrorLogDrainerFileSize,
                       tenantId.c_str(), managerInstanceId.c_str());
  // The atomic pointer is loaded once, so the null test and both calls use the same front end. It
  // gets the same drainer flag and file size as the log configuration above.
  if (CUtilityManager* frontEnd = m_pcUtilityManager.load()) {
    frontEnd->SetErrorLogDrainerFlag(constants.ErrorLogDrainer);
    frontEnd->SetMaxLogFileSize(constants.ErrorLogDrainerFileSize);
  }
  SetVXBcastEnable(constants.BCastEnable);
  SetIsNewPassEncryptKey(constants.IsNewPassEncryptKey);
  return STATUS_OK;
}

// Fills only the gateway logon, in the same record that FetchDBInformationFromXML writes. It
// passes on IsNewPassEncryptKey, so the constants must have been read before.
StatusWord CFIXModerator::FetchDBInformationFromRegistry() {
  ErrorReport report(kClassName, "FetchDBInformationFromRegistry");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (!m_pcRegistryFetcher) {
    report.Report(-9950, SEVERITY_HIGH, "Registry Fetcher handle NULL.");
    return STATUS_FAILED;
  }
  // Nothing calls this: the running gateway takes its logons from the database
  // configuration file.
  const StatusWord status = m_pcRegistryFetcher->GetDatabaseValuesFromRegistry(
      &m_stGatewayDatabase, "Software\\ZOR-Urezaro\\INTEGRATED\\FIX",
      m_stApplicationConstants.IsNewPassEncryptKey);
  if (status == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_HIGH, "GetDatabaseValuesFromRegistry for ULMA-TARVEN failed.");
  }
  return status;
}

// Gathers one snapshot for the engine. Only the socket records need the lock, since their
// addresses and ports can change while the gateway runs; the logons and constants are settled
// before the worker starts. Without the OMS flag that part stays as the caller initialised it.
void CFIXModerator::BuildEngineConfiguration(EngineConfiguration& record, bool withOmsDatabase) {
  if (withOmsDatabase) FillDatabasePart(record.omsDatabase, m_stOMSDatabase);
  FillDatabasePart(record.gatewayDatabase, m_stGatewayDatabase);
  {
    std::lock_guard lock(m_csRecords);
    record.serverSocket = m_stServerSocket;
    record.clientSocket = m_stClientSocket;
    record.newsBroadcastSocket = m_stNewsBroadcastSocket;
  }
  record.applicationConstants = m_stApplicationConstants;
  // Must follow the copy of the whole structure, which would otherwise put the unused field back
  // over the live session mode.
  record.applicationConstants.SessionModeFlag = m_ulSessionModeFlag.load();
  // Local standard time: daylight saving is left out on purpose.
  record.localTime = static_cast<std::uint32_t>(NowSeconds() - StandardTimeOffsetSeconds());
  record.newsQueueFlag = m_usNewsQueueFlag;
}

StatusWord CFIXModerator::SendDBDetailsToFIXEngine() {
  // The leading :: picks the engine's function, since this class has a member of the same name.
  // This is the one call that sends the OMS logon, and with no failure text the engine's result
  // comes back unlogged.
  return CallEngineWithRecord(&::InitialiseFIXEngine, true, nullptr);
}

StatusWord CFIXModerator::CallEngineWithRecord(EngineRecordCall call, bool withOmsDatabase,
                                               const char* failureText) {
  // The record holds passwords: it lives for this one call and is wiped after it.
  auto record = std::make_unique<EngineConfiguration>();
  BuildEngineConfiguration(*record, withOmsDatabase);
  // The engine receives the record as plain bytes with their length, so both sides must agree on
  // the layout of EngineConfiguration. Adding or moving a field means changing both together.
  const StatusWord result =
      call(reinterpret_cast<const char*>(record.get()), sizeof(EngineConfiguration));
  std::memset(static_cast<void*>(record.get()), 0, sizeof(EngineConfiguration));
  if (failureText != nullptr && result == STATUS_FAILED) {
    ErrorReport report("", "");
    if (ErrorReport::HasFrontEnd()) report.Report(-9979, SEVERITY_HIGH, failureText);
    return STATUS_FAILED;
  }
  return result;
}

StatusWord CFIXModerator::FetchNonTransRecoverySysConfiguration() {
  // The callbacks are registered before the engine is called, so that what it reports during the
  // call has somewhere to go.
  InitialiseFIXEngineCallBack();
  return CallEngineWithRecord(&FetchNonTransRecoverySysConfigurationDLL, false,
                              "FetchNonTransRecoverySysConfigurationDLL failed.");
}

StatusWord CFIXModerator::StartTransRecoveryManually() {
  return CallEngineWithRecord(&StartTransRecoveryManuallyDLL, false,
                              "StartTransRecoveryManuallyDLL failed.");
}

StatusWord CFIXModerator::StartNonTransRecoveryManually() {
  return CallEngineWithRecord(&StartNonTransRecoveryManuallyDLL, false,
                              "StartNonTransRecoveryManuallyDLL failed.");
}

// Takes the ports from the client socket record, so FetchDBInformationFromXML must have run
// before. IsFIXMachineIPValid and the port accessors work with what is stored here.
StatusWord CFIXModerator::FetchPortNIPFromDB() {
  ErrorReport report(kClassName, "FetchPortNIPFromDB");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (!m_pcDBHandler) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "DB Handler null .");
    return STATUS_FAILED;
  }
  char address[33] = {};
  if (GetLocalIpAddress(address) == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "Failed to local IP Address .");
    return STATUS_FAILED;
  }
  // Taken only after the address lookup, so other threads do not wait for the lock while a host
  // name is resolved.
  std::lock_guard lock(m_csRecords);
  m_usClientPort = m_stClientSocket.port;
  // Without a client port the call fails, with the stored port now 0 and the old address and
  // secure port still in place.
  if (m_usClientPort == 0) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "Failed to fetch Port number from DB .");
    return STATUS_FAILED;
  }
  m_usClientSecurePort = m_stClientSocket.securePort;
  // Unlike the client port, a missing secure port is only logged: the address is still stored and
  // the call succeeds, with GetClientSecurePort then giving 0.
  if (m_usClientSecurePort == 0) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "Failed to fetch WSS Port number from DB .");
  }
  CopyBoundedText(m_szLocalIpAddress, FieldText(address));
  return STATUS_OK;
}

// The parameter is a reference to an array of exactly 33 characters, so a smaller buffer does not
// compile. A dotted IPv4 address needs at most 15 characters and the terminator.
StatusWord CFIXModerator::GetLocalIpAddress(char (&address)[33]) {
  ErrorReport report(kClassName, "GetLocalIpAddress");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  char hostName[33] = {};
  if (!ReadHostName(hostName, sizeof hostName)) {
    report.Report(-10000, SEVERITY_HIGH, "gethostname failed.");
    return STATUS_FAILED;
  }
  // An interface's own address is preferred; the host name is resolved only when no interface
  // gives one. On a machine with several interfaces the first one found decides.
  std::optional<std::string> found = FirstInterfaceIPv4Address();
  if (!found) found = ResolveIPv4Address(hostName);
  if (!found) {
    report.Report(-10000, SEVERITY_HIGH, "gethostbyname failed.");
    return STATUS_FAILED;
  }
  CopyBoundedText(address, *found, 32);
  // Finding the address also tells the engine about it, so each successful call sets the engine's
  // copy anew.
  SetLocalIPAddrToEngineDLL(address);
  return STATUS_OK;
}

// Relies on FetchPortNIPFromDB having stored the local address and on the handler's database being
// open. The id found is not kept: only the success of the lookup counts.
StatusWord CFIXModerator::IsFIXMachineIPValid() {
  ErrorReport report(kClassName, "IsFIXMachineIPValid");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (!m_pcDBHandler) {
    report.Report(-9950, SEVERITY_HIGH, "Database Handler pointer NULL.");
    return STATUS_FAILED;
  }
  // This machine must have its row in the gateway database's configuration table;
  // a read that fails proves nothing and fails the check as well.
  std::string address;
  GetLocalIpAddressString(address);
  std::uint32_t gatewayId = 0;
  if (FetchCurrentFIXGWId(&gatewayId, m_pcDBHandler->GetDatabase()) == STATUS_FAILED) {
    report.ReportFormatted(-9924, SEVERITY_HIGH, 0, "FetchCurrentFIXGWId failed for %s.",
                           address.c_str());
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::GetClientPort(std::uint16_t* port) {
  std::lock_guard lock(m_csRecords);
  // A null pointer is passed over and still answered with STATUS_OK. A port of 0 means that none
  // has been stored.
  if (port != nullptr) *port = m_usClientPort;
  return STATUS_OK;
}

StatusWord CFIXModerator::GetClientSecurePort(std::uint16_t* port) {
  std::lock_guard lock(m_csRecords);
  if (port != nullptr) *port = m_usClientSecurePort;
  return STATUS_OK;
}

StatusWord CFIXModerator::GetLocalIpAddressString(std::string& address) {
  std::lock_guard lock(m_csRecords);
  address = std::string(FieldText(m_szLocalIpAddress));
  return STATUS_OK;
}

// Returns a copy, so the caller can go on reading it after the lock is released while another
// thread changes the record.
SocketInformation CFIXModerator::GetServerSocket() {
  std::lock_guard lock(m_csRecords);
  return m_stServerSocket;
}

SocketInformation CFIXModerator::GetNewsBroadcastSocket() {
  std::lock_guard lock(m_csRecords);
  return m_stNewsBroadcastSocket;
}

// Stores whatever state it is given, without looking at the current one. The rule that a start is
// accepted only from GATEWAY_STATE_IDLE is kept by OnStartFIXGateway, not here.
StatusWord CFIXModerator::SetGatewayState(const std::uint32_t& state) {
  m_ulGatewayState.store(state);
  return STATUS_OK;
}

// This and the three setters below write plain words, not atomic ones like the gateway state, so
// they must stay on one thread.
StatusWord CFIXModerator::SetConnectionLogViewState(std::uint32_t state) {
  m_ulConnectionLogViewState = state;
  return STATUS_OK;
}

StatusWord CFIXModerator::SetSequenceNumberLogViewState(std::uint32_t state) {
  m_ulSequenceNumberLogViewState = state;
  return STATUS_OK;
}

StatusWord CFIXModerator::SetConnectionHistoryDlgState(std::uint32_t state) {
  m_ulConnectionHistoryDlgState = state;
  return STATUS_OK;
}

StatusWord CFIXModerator::SetThrottlingDlgState(std::uint32_t state) {
  m_ulThrottlingDlgState = state;
  return STATUS_OK;
}
