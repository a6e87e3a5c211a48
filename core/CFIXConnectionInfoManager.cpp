// The dealer bookkeeping: one dealer event at a time into the dealer map, the
// history and group lists and the logged-in count.
#include "core/CFIXConnectionInfoManager.h"

#include <mutex>
#include <string>
#include <vector>

#include "core/OperatorInterface.h"
#include "foundation/BoundedText.h"
#include "foundation/ErrorReport.h"

namespace {

constexpr const char* kClassName = "CFIXConnectionInfoManager";

// Walks a map under its own lock and hands each value to `visit`.
template <class Visit>
void ForEachValue(CThreadSafeHash& map, Visit visit) {
  POSITION position = map.GetStartPosition();
  std::string key;
  void* value = nullptr;
  while (position != nullptr) {
    map.GetNextAssoc(position, key, value);
    visit(key, value);
  }
}

// Frees every element of a list of `Element` and the list itself.
template <class Element>
void FreeList(void* value) {
  auto* list = static_cast<CThreadSafePtrList*>(value);
  if (list == nullptr) return;
  {
    std::lock_guard guard(*list);
    POSITION position = list->GetHeadPosition();
    while (position != nullptr) delete static_cast<Element*>(list->GetNext(position));
    list->RemoveAll();
  }
  delete list;
}

// Every dealer event passes here: the record is built only for a failure.
void LogFailure(const char* functionName, std::int32_t code, std::int32_t severity,
                const char* text) {
  ErrorReport report(kClassName, functionName);
  report.Report(code, severity, text);
}

}  // namespace

CFIXConnectionInfoManager::CFIXConnectionInfoManager(CConnectionLogViewRefresher* viewManager,
                                                     std::atomic<std::uint32_t>* newsMISFlag)
    : m_pcViewManager(viewManager), m_pulNewsMISFlag(newsMISFlag) {}

CFIXConnectionInfoManager::~CFIXConnectionInfoManager() { CleanUp(); }

StatusWord CFIXConnectionInfoManager::ProcessInformationReceived(
    std::unique_ptr<InfoMessage> message, int /*length*/, std::uint16_t sessionMode) {
  std::lock_guard lock(m_csManager);
  const char* const functionName = "ProcessInformationReceived";
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (!message) {
    LogFailure(functionName, -9950, SEVERITY_HIGH, "InfoMessage NULL.");
    return STATUS_FAILED;
  }
  if (m_pcViewManager == nullptr) {
    LogFailure(functionName, -9950, SEVERITY_HIGH, "FIXMultiDocViewManager NULL.");
    return STATUS_FAILED;
  }
  if (m_pulNewsMISFlag != nullptr) {
    // Written only when it changes: the word shares its line with ones the engine's
    // thread reads for every event, and a store would take the line from it each time.
    const std::uint32_t newsMIS = message->connection.newsMISFlag;
    if (m_pulNewsMISFlag->load(std::memory_order_relaxed) != newsMIS) m_pulNewsMISFlag->store(newsMIS);
  }

  StatusWord refreshed = STATUS_OK;
  switch (static_cast<std::int16_t>(message->header.code)) {
    case INFO_TYPE_DEALER_STATUS:
      ApplyDealerStatus(*message, sessionMode);
      refreshed = m_pcViewManager->RefreshConnectionLogView(&message->connection, sessionMode);
      break;
    case INFO_TYPE_DEALER_REMOVED:
      if (ApplyDealerRemoval(*message) == STATUS_FAILED) return STATUS_FAILED;
      refreshed = m_pcViewManager->RefreshConnectionLogView(&m_cDealerMap, sessionMode);
      break;
    default:
      // Markers and other types change nothing here.
      refreshed = m_pcViewManager->RefreshConnectionLogView(&m_cDealerMap, sessionMode);
      break;
  }
  if (refreshed == STATUS_FAILED) {
    LogFailure(functionName, -9950, SEVERITY_HIGH, "RefreshConnectionLogView failed.");
    return STATUS_FAILED;
  }
  return refreshed;
}

StatusWord CFIXConnectionInfoManager::ApplyDealerStatus(const InfoMessage& message,
                                                        std::uint16_t sessionMode) {
  const UIConnectionStatus& event = message.connection;
  const std::uint32_t status = event.status;
  const bool flagged = event.flag == 1;
  const bool sessionKeyed = sessionMode == 1;
  const std::string key(sessionKeyed ? FieldText(event.sessionId) : FieldText(event.dealerKey));

  void* found = nullptr;
  std::unique_ptr<DealerRecord> created;
  DealerRecord* record = nullptr;
  if (m_cDealerMap.Lookup(key.c_str(), found) && found != nullptr) {
    record = RecordOf(found);
    if (status == CONNECTION_STATUS_NONE) {
      m_cDealerMap.RemoveKey(key.c_str());
      CountLoggedOut(*record);
      delete record;
      return STATUS_OK;
    }
  } else {
    created = std::make_unique<DealerRecord>();
    record = created.get();
  }

  // The dealer's own history list, when the record holds the event's dealer key.
  const std::string_view eventKey = FieldText(event.dealerKey).substr(0, 5);
  const bool sameKey = FieldText(record->status.dealerKey) == eventKey;
  CThreadSafePtrList* history = nullptr;
  if (status == CONNECTION_STATUS_LOGGED_IN || status == CONNECTION_STATUS_LOGGED_OFF) {
    history = AppendHistory(message, sameKey ? record->historyList : nullptr);
  }
  // The count is the number of dealers logged in: a repeated login is not counted
  // again, and only a dealer counted as logged in is counted out.
  if (flagged && status == CONNECTION_STATUS_LOGGED_IN && !record->countedLoggedIn) {
    record->countedLoggedIn = true;
    ++m_lLoggedInCount;
  }
  if (flagged && status == CONNECTION_STATUS_LOGGED_OFF) CountLoggedOut(*record);

  // A record created for an event without the flag is freed with `created`.
  if (!flagged) return STATUS_OK;
  UIConnectionStatus& stored = record->status;
  CopyBoundedText(stored.dealerId, FieldText(event.dealerId), 15);
  CopyBoundedText(stored.groupId, FieldText(event.groupId), 15);
  CopyBoundedText(stored.dealerKey, FieldText(event.dealerKey), 5);
  stored.status = status;
  stored.time = event.time;
  if (sessionKeyed) CopyBoundedText(stored.sessionId, FieldText(event.sessionId), 128);
  if (history != nullptr) {
    record->historyList = history;
  } else if (!sameKey) {
    record->historyList = nullptr;
  }
  if (created) {
    // The map owns the record from here on.
    m_cDealerMap.SetAt(key.c_str(), &created.release()->status);
  }
  return STATUS_OK;
}

StatusWord CFIXConnectionInfoManager::ApplyDealerRemoval(const InfoMessage& message) {
  // For a removal the engine names the dealer's map key in the group-id field.
  const std::string key(FieldText(message.connection.groupId));
  void* found = nullptr;
  if (!m_cDealerMap.Lookup(key.c_str(), found) || found == nullptr) {
    LogFailure("ProcessInformationReceived", -9950, SEVERITY_HIGH, "Dealer not found in list.");
    return STATUS_FAILED;
  }
  m_cDealerMap.RemoveKey(key.c_str());
  CountLoggedOut(*RecordOf(found));
  delete RecordOf(found);
  return STATUS_OK;
}

void CFIXConnectionInfoManager::CountLoggedOut(DealerRecord& record) {
  if (!record.countedLoggedIn) return;
  record.countedLoggedIn = false;
  if (m_lLoggedInCount.load() > 0) --m_lLoggedInCount;
}

StatusWord CFIXConnectionInfoManager::UpdateConnectionHistory(const InfoMessage* message) {
  if (!ErrorReport::HasFrontEnd()) return STATUS_OK;
  if (message == nullptr) {
    LogFailure("UpdateConnectionHistory", -9950, SEVERITY_HIGH, "Parameter NULL.");
    return STATUS_FAILED;
  }
  AppendHistory(*message, nullptr);
  return STATUS_OK;
}

CThreadSafePtrList* CFIXConnectionInfoManager::AppendHistory(const InfoMessage& message,
                                                             CThreadSafePtrList* known) {
  if (!ErrorReport::HasFrontEnd()) return nullptr;
  const UIConnectionStatus& event = message.connection;
  auto copy = std::make_unique<UIConnectionStatus>();
  CopyBoundedText(copy->dealerId, FieldText(event.dealerId), 15);
  CopyBoundedText(copy->address, FieldText(event.address), 32);
  copy->status = event.status;
  CopyBoundedText(copy->groupId, FieldText(event.groupId), 15);
  CopyBoundedText(copy->dealerKey, FieldText(event.dealerKey), 5);
  // The history keeps the event's time from the header, not the record's own.
  copy->time = message.header.eventTime;

  auto entry = std::make_unique<GroupDealerEntry>();
  CopyBoundedText(entry->dealerId, FieldText(event.dealerId), 15);
  CopyBoundedText(entry->groupId, FieldText(event.groupId), 15);
  CopyBoundedText(entry->dealerKey, FieldText(event.dealerKey), 5);

  // Both keys were just copied bounded, so they are zero-terminated map keys.
  CThreadSafePtrList* history = known != nullptr ? known : ListOf(m_cHistoryMap, copy->dealerKey);
  CThreadSafePtrList* group = ListOf(m_cGroupMap, entry->groupId);
  // The lists own their elements from here on.
  history->AddTail(copy.release());
  group->AddTail(entry.release());
  return history;
}

CThreadSafePtrList* CFIXConnectionInfoManager::ListOf(CThreadSafeHash& map, const char* key) {
  // One find-or-insert under the map's lock, not a look-up and then a store.
  std::lock_guard guard(map);
  void*& slot = map[key];
  if (slot == nullptr) {
    auto list = std::make_unique<CThreadSafePtrList>(10);
    // The map owns the list from here on.
    slot = list.release();
  }
  return static_cast<CThreadSafePtrList*>(slot);
}

void CFIXConnectionInfoManager::RemoveLoggedOffDealers() {
  std::lock_guard guard(m_cDealerMap);
  std::vector<std::string> gone;
  ForEachValue(m_cDealerMap, [&](const std::string& key, void* value) {
    const std::uint32_t status = RecordOf(value)->status.status;
    if (status == CONNECTION_STATUS_NONE || status == CONNECTION_STATUS_LOGGED_OFF) {
      gone.push_back(key);
    }
  });
  for (const std::string& key : gone) {
    void* value = nullptr;
    m_cDealerMap.Lookup(key.c_str(), value);
    m_cDealerMap.RemoveKey(key.c_str());
    if (value != nullptr) {
      CountLoggedOut(*RecordOf(value));
      delete RecordOf(value);
    }
  }
}

void CFIXConnectionInfoManager::CleanUp() {
  {
    std::lock_guard guard(m_cDealerMap);
    ForEachValue(m_cDealerMap, [](const std::string&, void* value) { delete RecordOf(value); });
    m_cDealerMap.RemoveAll();
  }
  {
    std::lock_guard guard(m_cHistoryMap);
    ForEachValue(m_cHistoryMap,
                 [](const std::string&, void* value) { FreeList<UIConnectionStatus>(value); });
    m_cHistoryMap.RemoveAll();
  }
  {
    std::lock_guard guard(m_cGroupMap);
    ForEachValue(m_cGroupMap,
                 [](const std::string&, void* value) { FreeList<GroupDealerEntry>(value); });
    m_cGroupMap.RemoveAll();
  }
  m_lLoggedInCount.store(0);
}

std::int32_t CFIXConnectionInfoManager::GetConnectionCount(int kind) {
  if (kind == 1) return GetLoggedInCount();
  if (kind == 2) return static_cast<std::int32_t>(GetLastConnectionCounter());
  return 0;
}

std::int32_t CFIXConnectionInfoManager::GetLoggedInCount() {
  std::lock_guard lock(m_csManager);
  return m_lLoggedInCount.load();
}

std::uint32_t CFIXConnectionInfoManager::GetLastConnectionCounter() {
  std::lock_guard lock(m_csManager);
  return m_stCounters.counters[11];
}

CThreadSafeHash* CFIXConnectionInfoManager::GetDealerwiseConnectionStatus() {
  return ErrorReport::HasFrontEnd() ? &m_cDealerMap : nullptr;
}

StatusWord CFIXConnectionInfoManager::GetDealerConnectionHistory(const char* dealerKey,
                                                                 CThreadSafePtrList*& list) {
  return GetListOf(m_cHistoryMap, dealerKey, list, "GetDealerConnectionHistory");
}

StatusWord CFIXConnectionInfoManager::GetDealerIdListFromGroupId(const char* groupId,
                                                                 CThreadSafePtrList*& list) {
  return GetListOf(m_cGroupMap, groupId, list, "GetDealerIdListFromGroupId");
}

StatusWord CFIXConnectionInfoManager::GetListOf(CThreadSafeHash& map, const char* key,
                                                CThreadSafePtrList*& list,
                                                const char* functionName) {
  ErrorReport report(kClassName, functionName);
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (key == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "Parameter null.");
    return STATUS_FAILED;
  }
  void* found = nullptr;
  if (!map.Lookup(key, found) || found == nullptr) {
    list = nullptr;
    report.Report(-10000, SEVERITY_INFORMATIONAL, "No connection history found.");
    return STATUS_FAILED;
  }
  list = static_cast<CThreadSafePtrList*>(found);
  return STATUS_OK;
}

StatusWord CFIXConnectionInfoManager::SetConnectionCounters(const ConnectionCounters& counters) {
  std::lock_guard lock(m_csManager);
  m_stCounters = counters;
  return STATUS_OK;
}

std::uint32_t CFIXConnectionInfoManager::GetAuxiliaryValue() {
  std::lock_guard lock(m_csManager);
  return m_ulAuxiliaryValue;
}

StatusWord CFIXConnectionInfoManager::SetAuxiliaryValue(std::uint32_t value) {
  std::lock_guard lock(m_csManager);
  m_ulAuxiliaryValue = value;
  return STATUS_OK;
}
