// CFIXConnectionInfoManager: what the gateway knows of its dealers' FIX connections.
// The dealer map holds one current record per dealer (keyed by the dealer key, or by
// the session id in session mode), the history map every login and logoff copy per
// dealer key, the group map every dealer entry per group, and the logged-in count
// the dealers logged in right now. Each dealer event from the engine is applied by
// ProcessInformationReceived, which then feeds the connection-log view.
//
// Threads: every operation runs on the interface thread. The manager lock
// serialises the event with the counter reads; the maps and lists take their own
// re-entrant locks per step, always after the manager lock. The maps and lists that
// the getters hand out stay the manager's: callers walk them and never change them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/EngineMessages.h"
#include "engine/UIConnectionStatus.h"
#include "foundation/CThreadSafeHash.h"
#include "foundation/CThreadSafePtrList.h"
#include "foundation/StatusWord.h"
#include "platform/CriticalSection.h"

class CConnectionLogViewRefresher;

// One entry of a group's dealer list.
struct GroupDealerEntry {
  char dealerId[16] = {};
  char groupId[16] = {};
  char dealerKey[6] = {};
};

// Twelve counters that nothing in the running system writes; only the last is read.
struct ConnectionCounters {
  std::uint32_t counters[12] = {};
};

class CFIXConnectionInfoManager {
 public:
  // viewManager: the connection-log feed (null: every event fails with its line);
  // newsMISFlag: the moderator's word that takes each event's news-MIS flag (may be null).
  explicit CFIXConnectionInfoManager(CConnectionLogViewRefresher* viewManager = nullptr,
                                     std::atomic<std::uint32_t>* newsMISFlag = nullptr);
  // Frees every record, copy, entry and list the maps hold.
  virtual ~CFIXConnectionInfoManager();
  CFIXConnectionInfoManager(const CFIXConnectionInfoManager&) = delete;
  CFIXConnectionInfoManager& operator=(const CFIXConnectionInfoManager&) = delete;

  // Applies one engine event in the given session mode (1 on) and refreshes the
  // view. The message is freed before it returns, whatever the outcome; the length
  // is not used.
  StatusWord ProcessInformationReceived(std::unique_ptr<InfoMessage> message, int length,
                                        std::uint16_t sessionMode);
  // Appends a history copy under the dealer key and a group entry under the group id.
  StatusWord UpdateConnectionHistory(const InfoMessage* message);
  // Removes and frees every dealer record whose status is 0 or logged off.
  void RemoveLoggedOffDealers();
  // Frees everything the three maps hold and empties them.
  void CleanUp();

  // Kind 1: the logged-in count; kind 2: the last counter; any other kind: 0.
  std::int32_t GetConnectionCount(int kind);
  std::int32_t GetLoggedInCount();
  std::uint32_t GetLastConnectionCounter();
  // Copies the twelve counters; STATUS_OK.
  StatusWord SetConnectionCounters(const ConnectionCounters& counters);
  // A value of the manager's own that nothing else reads; STATUS_OK on setting it.
  std::uint32_t GetAuxiliaryValue();
  StatusWord SetAuxiliaryValue(std::uint32_t value);

  // The dealer map (key text to UIConnectionStatus*); null without the logging front end.
  CThreadSafeHash* GetDealerwiseConnectionStatus();
  // Dealer key to a CThreadSafePtrList of UIConnectionStatus copies, oldest first.
  CThreadSafeHash* GetDealerHistoryMap() { return &m_cHistoryMap; }
  // Group id to a CThreadSafePtrList of GroupDealerEntry, oldest first.
  CThreadSafeHash* GetGroupDealerMap() { return &m_cGroupMap; }
  // The dealer's history list; STATUS_FAILED (list null) when it has none.
  StatusWord GetDealerConnectionHistory(const char* dealerKey, CThreadSafePtrList*& list);
  // The group's dealer list; STATUS_FAILED (list null) when it has none.
  StatusWord GetDealerIdListFromGroupId(const char* groupId, CThreadSafePtrList*& list);

 private:
  // A dealer-map record: the shared record first, so the map's UIConnectionStatus*
  // is also the address of this; beside it the history list of the dealer key it
  // holds (lists live until CleanUp), so that the next login or logoff of that key
  // appends without a look-up, and whether the dealer counts as logged in. Kept
  // within 232 bytes, so the heap serves it from its 240-byte size.
  struct DealerRecord {
    UIConnectionStatus status;
    CThreadSafePtrList* historyList = nullptr;  // the list of status.dealerKey, or null
    bool countedLoggedIn = false;
  };
  static_assert(sizeof(DealerRecord) <= 232);
  static_assert(std::is_standard_layout_v<DealerRecord> && offsetof(DealerRecord, status) == 0);
  static DealerRecord* RecordOf(void* value) { return static_cast<DealerRecord*>(value); }

  StatusWord ApplyDealerStatus(const InfoMessage& message, std::uint16_t sessionMode);
  StatusWord ApplyDealerRemoval(const InfoMessage& message);
  void CountLoggedOut(DealerRecord& record);
  StatusWord GetListOf(CThreadSafeHash& map, const char* key, CThreadSafePtrList*& list,
                       const char* functionName);
  // Appends as UpdateConnectionHistory does; `known` is the history list of the
  // event's dealer key when the caller has it. The list appended to.
  CThreadSafePtrList* AppendHistory(const InfoMessage& message, CThreadSafePtrList* known);
  // The list stored under `key`, created and stored when there is none.
  static CThreadSafePtrList* ListOf(CThreadSafeHash& map, const char* key);

  CConnectionLogViewRefresher* const m_pcViewManager;
  std::atomic<std::uint32_t>* const m_pulNewsMISFlag;

  ConnectionCounters m_stCounters GUARDED_BY(m_csManager);
  CCriticalSection m_csManager;
  // The map owns its DealerRecords; the history and group maps own their lists,
  // the lists own their copies and entries. Each is freed where it leaves its map.
  CThreadSafeHash m_cDealerMap{10};
  std::uint32_t m_ulAuxiliaryValue GUARDED_BY(m_csManager) = 0;
  std::atomic<std::int32_t> m_lLoggedInCount{0};
  CThreadSafeHash m_cHistoryMap{10};
  CThreadSafeHash m_cGroupMap{10};
};
