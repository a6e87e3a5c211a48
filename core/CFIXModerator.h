// CFIXModerator: the gateway's central controller. It owns the configuration
// readers, the database handler, the request worker and the interface-side models,
// holds every record the engine is configured with, runs the start checks on the
// worker, starts and stops the engine, and registers the engine's callbacks.
//
// Threads: construction, InitializeFIXGatewayModerator, the queueing operations,
// StopFIXEngine, the accessors and destruction run on the interface thread; the start
// checks, the engine's initialisation and start and the recovery calls run on the
// request worker; the callbacks on the engine's threads. DisplayStatusString may be
// called from any thread. The local address, the client ports and the TCP parts of
// the socket records are guarded by the record lock; the gateway state and the
// session-mode flag are atomic words; the rest is written before the worker starts
// or on one thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "config/ApplicationConstants.h"
#include "config/DatabaseInformation.h"
#include "core/CDBHandler.h"
#include "core/GatewayState.h"
#include "core/OperatorInterface.h"
#include "foundation/StatusWord.h"
#include "platform/CriticalSection.h"

class ApplicationConfig;
class CAncillaryDrainer;
class CFIXConnectionInfoManager;
class CFIXDialogManager;
class CFIXStatusBarManager;
class CRegistryFetcher;
class CThreadSafeHash;
class CThreadSafePtrList;
class DatabaseConfig;
class StartupConfig;
struct EngineConfiguration;
struct BroadcastReconnectRequest;
struct EngineMessage;
struct InfoMessage;
struct RenderInfoInGUIMsg;

class CFIXModerator {
 public:
  // Builds the owned objects and the configuration readers ("StartupConfig.xml" in
  // the current directory); a failure is logged and start-up fails later.
  explicit CFIXModerator(OperatorInterface operatorInterface = {});
  // Ends the worker, stops the callbacks from reaching this object, then deletes.
  virtual ~CFIXModerator();
  CFIXModerator(const CFIXModerator&) = delete;
  CFIXModerator& operator=(const CFIXModerator&) = delete;

  // --- Start-up and configuration (interface thread) ---------------------------
  // Fetches every configuration record, pushes the log settings, starts the worker.
  StatusWord InitializeFIXGatewayModerator();
  StatusWord FetchDBInformationFromXML();
  StatusWord FetchDBInformationFromRegistry();
  // This gateway's id: the FIXGWId of the configuration row whose FIXGWIP is the
  // local address, read on the given open database; the machine check uses it.
  StatusWord FetchCurrentFIXGWId(std::uint32_t* id, OdbcConnection* database);

  // --- Requests (interface thread); each queues one AncillaryRequest ------------
  // Only from GATEWAY_STATE_IDLE: sets GATEWAY_STATE_STARTING, then queues the start.
  // In any other state the Start is refused and the state is left as it was.
  StatusWord OnStartFIXGateway();
  StatusWord OnStartTransRecovery();
  StatusWord OnStartNonTransRecovery();
  StatusWord OnFetchNonTransRecoverySysConfiguration();
  StatusWord CreateNStartAncillaryDrainerFramework();
  // Ends the worker thread after the request in hand, serving the interface meanwhile;
  // with or without a logging front end.
  StatusWord ResetAncillaryDrainerFramework();

  // --- The worker's operations --------------------------------------------------
  StatusWord ProcessStartFIXGateway();
  StatusWord CheckVXMSMQ(std::string path);
  StatusWord CheckNEWSMSMQ(std::string path);
  StatusWord InitialiseFIXEngine();
  StatusWord StartFIXEngine();
  StatusWord SendDBDetailsToFIXEngine();
  StatusWord FetchPortNIPFromDB();
  StatusWord GetLocalIpAddress(char (&address)[33]);
  // The machine check: this machine's address has a row in tbl_FIXConfiguration of
  // the database handler's open connection.
  StatusWord IsFIXMachineIPValid();
  StatusWord FetchNonTransRecoverySysConfiguration();
  StatusWord StartTransRecoveryManually();
  StatusWord StartNonTransRecoveryManually();
  // Registers the four engine callbacks; the result of the last one attempted.
  StatusWord InitialiseFIXEngineCallBack();

  // --- Stop (interface thread) --------------------------------------------------
  StatusWord StopFIXEngine();

  // --- Status lines (any thread) ------------------------------------------------
  // Shows the line and logs it; types 2 and 3 also go to the agent, any other as -1.
  StatusWord DisplayStatusString(std::string text, int statusType);

  // --- Engine callbacks (engine threads) -----------------------------------------
  // Nothing escapes them into the engine: an exception is logged and answered with
  // STATUS_FAILED.
  static StatusWord ProcessErrorInfoInGUI(RenderInfoInGUIMsg* message, int size) noexcept;
  static StatusWord InformationReceived(char* record, int size) noexcept;
  static StatusWord VerInformationReceived(const char* version, int size) noexcept;
  static StatusWord RecoveryInformationReceived(short code) noexcept;
  // Copies an engine event (at most 248 bytes), applies its session-mode marker and
  // posts it to the main window with the mode now in force; never waits.
  StatusWord ProcessInformationReceived(char* record, int size);

  // --- Posted dealer events (interface thread) ---------------------------------------
  // Hands a posted WM_CONNECT_EVENT_INFO record, with the session mode it was posted
  // in, to the connection bookkeeping; the record is freed on every path.
  StatusWord ProcessPostedInformation(std::unique_ptr<InfoMessage> message, std::uint32_t size,
                                      std::uint16_t sessionMode);

  // --- Requests to the engine (interface thread) ---------------------------------------
  // Sends the whole 5197-byte envelope; the engine's result, STATUS_FAILED for null.
  StatusWord SendMessageToEngine(EngineMessage* message);
  // Records the broadcast (code 10131) or news-broadcast (10138) server asked for and,
  // while running, sends the request; STATUS_OK when not running.
  StatusWord SendBroadcastReconnectRequest(BroadcastReconnectRequest* request);

  // --- Pass-throughs to the connection bookkeeping (interface thread) -----------------
  // Kind 1: dealers logged in; -1 without the bookkeeping.
  std::int32_t GetConnectionCount(int kind);
  CThreadSafeHash* GetDealerwiseConnectionStatus();
  void RemoveLoggedOffDealers();
  StatusWord GetDealerConnectionHistory(const char* dealerKey, CThreadSafePtrList*& list);
  StatusWord GetDealerIdListFromGroupId(const char* groupId, CThreadSafePtrList*& list);
  CThreadSafeHash* GetDealerHistoryMap();
  CThreadSafeHash* GetGroupDealerMap();
  // Takes nothing from its arguments; STATUS_OK.
  StatusWord SetConnectionInfo(const InfoMessage* message, int length);

  // --- Pass-throughs to the status bars (interface thread) -------------------------------
  // Creates both bars on the main window, once, at the end of start-up.
  StatusWord CreateStatusBarFramework();
  // The component icons (state 1 up, any other down) and the two connected flags.
  StatusWord SetComponentImage(int* component, int state);
  StatusWord GetComponentImage(int* component, int* state);
  // The time pane and the users pane, every second.
  StatusWord RefreshTime();
  StatusWord RefreshUsersConnected();

  // --- Pass-throughs to the dialog manager (interface thread) ------------------------
  // frame: the main frame, only tested for null. The dialogs are modal: each Show
  // returns once its dialog is closed and deleted.
  StatusWord ShowConnectionHistoryDlg(const void* frame);
  StatusWord DestroyConnectionHistoryDialog();
  StatusWord ShowThrottlingConfigurationDlg(const void* frame);
  StatusWord DestroyThrottlingConfigurationDlg();
  StatusWord RefreshConnectionHistoryDlg();

  // --- Pass-throughs to the engine's tables (interface thread) ------------------------
  // Each returns the engine's result; a list or hash stays the engine's until the
  // matching clean call.
  StatusWord GetDealerwiseSequenceNumbers(CThreadSafePtrList*& list);
  StatusWord CleanSequenceNumberList();
  StatusWord GetDealerwiseThrottlingConfiguration(CThreadSafeHash*& hash, std::int32_t& count);
  void CleanThrottlingConfiguration();
  StatusWord GetBCastDelayTime(std::int32_t& delayMilliseconds);
  StatusWord GetLogGenerateConfig(int& omsLog, int& tarvenLog, int& loginLogoffLog,
                                  int& requestLog, int& responseLog, int& drainerLog,
                                  std::int32_t& logSizeMB);

  // --- State words ---------------------------------------------------------------
  StatusWord SetGatewayState(const std::uint32_t& state);
  std::uint32_t GetGatewayState() const { return m_ulGatewayState.load(); }
  StatusWord SetConnectionLogViewState(std::uint32_t state);
  std::uint32_t GetConnectionLogViewState() const { return m_ulConnectionLogViewState; }
  StatusWord SetSequenceNumberLogViewState(std::uint32_t state);
  std::uint32_t GetSequenceNumberLogViewState() const { return m_ulSequenceNumberLogViewState; }
  StatusWord SetConnectionHistoryDlgState(std::uint32_t state);
  std::uint32_t GetConnectionHistoryDlgState() const { return m_ulConnectionHistoryDlgState; }
  StatusWord SetThrottlingDlgState(std::uint32_t state);
  std::uint32_t GetThrottlingDlgState() const { return m_ulThrottlingDlgState; }

  // --- Accessors (interface thread) ------------------------------------------------
  StatusWord GetClientPort(std::uint16_t* port);
  StatusWord GetClientSecurePort(std::uint16_t* port);
  StatusWord GetLocalIpAddressString(std::string& address);
  // The session mode the engine reported: 1 on, 0 off.
  std::uint16_t GetEngineInfoFlag() const {
    return static_cast<std::uint16_t>(m_ulSessionModeFlag.load());
  }
  const ApplicationConstants& GetApplicationConstants() const { return m_stApplicationConstants; }
  // Copies taken under the record lock; their TCP address and ports also hold the
  // broadcast and news-broadcast servers last asked for.
  SocketInformation GetServerSocket();
  SocketInformation GetNewsBroadcastSocket();
  // The news-MIS flag of the last dealer event.
  std::uint32_t GetNewsMISFlag() const { return m_ulNewsMISFlag.load(); }
  std::uint16_t GetNewsQueueFlag() const { return m_usNewsQueueFlag; }

  // The owned objects, for the interface and for tests; null when not created.
  CAncillaryDrainer* GetAncillaryDrainer() const { return m_pcAncillaryDrainer.get(); }
  CDBHandler* GetDBHandler() const { return m_pcDBHandler.get(); }
  CFIXConnectionInfoManager* GetConnectionInfoManager() const {
    return m_pcConnectionInfoManager.get();
  }
  CFIXStatusBarManager* GetStatusBarManager() const { return m_pcStatusBarManager.get(); }
  CFIXDialogManager* GetDialogManager() const { return m_pcDialogManager.get(); }

 private:
  // The database handler's status lines, through the moderator and the hub.
  class DatabaseDisplay : public CDBHandlerDisplay {
   public:
    explicit DatabaseDisplay(CFIXModerator& moderator) : moderator_(moderator) {}
    void DisplayStatusString(const std::string& text, std::int32_t statusType) override;
    void DisplayStatusStringInListView(const std::string& text, std::int32_t logFlag,
                                       std::int32_t statusType) override;

   private:
    CFIXModerator& moderator_;
  };

  StatusWord InitialiseDataMembers();
  StatusWord CleanUp();
  // The callbacks' bodies, which may throw; the callbacks catch at their boundary.
  static StatusWord ShowEngineError(RenderInfoInGUIMsg* message, int size);
  static StatusWord PassInformationOn(char* record, int size);
  static StatusWord PassVersionOn(const char* version, int size);
  static StatusWord PassRecoveryCodeOn(short code);
  StatusWord QueueRequest(std::uint32_t code);
  using EngineRecordCall = StatusWord (*)(const char* record, std::int32_t length);
  // Builds the record, hands it to the engine and wipes it; with a failure text, a
  // failed call is logged and answers STATUS_FAILED.
  StatusWord CallEngineWithRecord(EngineRecordCall call, bool withOmsDatabase,
                                  const char* failureText);
  // Shuts the engine's callbacks out while it is held (they wait for it).
  static std::unique_lock<std::shared_mutex> LockOutCallbacks();
  // The record for the engine; the OMS part only when asked for.
  void BuildEngineConfiguration(EngineConfiguration& record, bool withOmsDatabase);
  // Closes what a failed start left open, so the next start logs on afresh.
  void RenewDatabaseHandler();
  void PostMessageBox(const std::string& text, MessageBoxIcon icon);
  // False when there is no main window or it refused: the message (and its record)
  // is then still the caller's.
  bool PostToMainWindow(PostedMessage&& message);
  StatusWord DisplayInListView(const std::string& text, int logFlag, int statusType);

  const OperatorInterface m_stOperatorInterface;
  DatabaseDisplay m_cDatabaseDisplay{*this};

  std::atomic<std::uint32_t> m_ulGatewayState{GATEWAY_STATE_IDLE};
  std::uint32_t m_ulConnectionLogViewState = WINDOW_STATE_NONE;
  std::uint32_t m_ulSequenceNumberLogViewState = WINDOW_STATE_NONE;
  std::uint32_t m_ulConnectionHistoryDlgState = WINDOW_STATE_NONE;
  std::uint32_t m_ulThrottlingDlgState = WINDOW_STATE_NONE;

  std::unique_ptr<CFIXConnectionInfoManager> m_pcConnectionInfoManager;
  std::unique_ptr<CFIXStatusBarManager> m_pcStatusBarManager;
  std::unique_ptr<CFIXDialogManager> m_pcDialogManager;
  DatabaseInformation m_stOMSDatabase;
  DatabaseInformation m_stGatewayDatabase;
  std::unique_ptr<CRegistryFetcher> m_pcRegistryFetcher;
  std::unique_ptr<CDBHandler> m_pcDBHandler;
  std::unique_ptr<CAncillaryDrainer> m_pcAncillaryDrainer;

  CCriticalSection m_csRecords;
  char m_szLocalIpAddress[33] GUARDED_BY(m_csRecords) = {};
  std::uint16_t m_usClientPort GUARDED_BY(m_csRecords) = 0;
  std::uint16_t m_usClientSecurePort GUARDED_BY(m_csRecords) = 0;

  std::unique_ptr<DatabaseConfig> m_pcDatabaseConfig;
  std::unique_ptr<ApplicationConfig> m_pcApplicationConfig;
  std::unique_ptr<StartupConfig> m_pcStartupConfig;

  // Their TCP address and ports are guarded by m_csRecords.
  SocketInformation m_stServerSocket;
  SocketInformation m_stClientSocket;
  SocketInformation m_stNewsBroadcastSocket;
  // Its SessionModeFlag field is not used: m_ulSessionModeFlag is the live word,
  // written into each copy handed to the engine.
  ApplicationConstants m_stApplicationConstants;
  std::atomic<std::uint32_t> m_ulSessionModeFlag{0};
  std::uint32_t m_ulBroadcastConnectedFlag = 0;
  std::uint32_t m_ulNewsBroadcastConnectedFlag = 0;
  std::atomic<std::uint32_t> m_ulNewsMISFlag{0};  // written by the bookkeeping
  std::uint16_t m_usNewsQueueFlag = 0;  // worker thread only
};

// The one moderator, null before the application creates it and after it is deleted.
extern std::atomic<CFIXModerator*> m_pcFIXModerator;
