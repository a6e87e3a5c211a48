// The moderator's requests to the engine and its pass-throughs, through which the
// operator interface reaches the connection bookkeeping and the engine's tables.
#include <cstring>
#include <mutex>

#include "core/CFIXConnectionInfoManager.h"
#include "core/CFIXModerator.h"
#include "engine/EngineMessages.h"
#include "engine/EngineRequests.h"
#include "engine/Pelgrane.h"
#include "foundation/BoundedText.h"
#include "foundation/ErrorReport.h"

namespace {

// Forwards the operator interface's calls to the engine's free functions or to the connection info
// manager, in most cases after a few tests and with a log line on failure. The broadcast reconnect
// request takes the longest path: its address and ports are recorded under m_csRecords, and only
// while the gateway is running is it wrapped in an EngineMessage and passed to
// SendMessageToEngine. Apart from those socket records, the methods here change no member of the
// moderator themselves.
constexpr const char* kClassName = "CFIXModerator";
constexpr std::size_t kBroadcastAddressLength = 32;

// Logs `text` when the engine answered -1; passes the answer on.
StatusWord LoggedOnFailure(StatusWord result, const char* functionName, const char* text) {
  // The ErrorReport is built inside the branch, so an answer that is no failure does not pay for
  // one.
  if (result == STATUS_FAILED) {
    ErrorReport report(kClassName, functionName);
    report.Report(-10000, SEVERITY_VERY_HIGH, text);
  }
  return result;
}

}  // namespace

StatusWord CFIXModerator::SendMessageToEngine(EngineMessage* message) {
  if (message == nullptr) return STATUS_FAILED;
  // The size is that of the whole EngineMessage, however short the payload, so `message` must
  // point to a complete one.
  return SendMessageToEngineFromGateway(reinterpret_cast<const char*>(message),
                                        static_cast<std::int32_t>(sizeof(EngineMessage)));
}

StatusWord CFIXModerator::SendBroadcastReconnectRequest(BroadcastReconnectRequest* request) {
  if (request == nullptr) return STATUS_FAILED;
  const std::uint16_t code = request->code;
  // A request of any other code names no server: nothing is stored or sent.
  if (code != ENGINE_MSG_BCAST_RECONNECT && code != ENGINE_MSG_NEWS_BCAST_RECONNECT) {
    return STATUS_FAILED;
  }
  {
    // Both socket records are compared and changed under this lock. The block ends before the
    // send, so m_csRecords is not held during the call into the engine.
    std::lock_guard lock(m_csRecords);
    SocketInformation& target =
        code == ENGINE_MSG_BCAST_RECONNECT ? m_stServerSocket : m_stNewsBroadcastSocket;
    // Both addresses are cut to the same 32 characters before they are compared, the limit that is
    // also given to the copy below.
    const std::string_view address = FieldText(request->address).substr(0, kBroadcastAddressLength);
    // One difference is enough to rewrite all three fields: the same address and tcpPort with a
    // new udpPort makes this false.
    const bool current = address == FieldText(target.tcpIpAddress).substr(0, kBroadcastAddressLength) &&
                         request->tcpPort == target.tcpPort && request->udpPort == target.udpPort;
    if (!current) {
      CopyBoundedText(target.tcpIpAddress, address, kBroadcastAddressLength);
      target.tcpPort = static_cast<std::uint16_t>(request->tcpPort);
      target.udpPort = static_cast<std::uint16_t>(request->udpPort);
    }
  }
  // The new target stays recorded even though nothing is sent. The answer is STATUS_OK all the
  // same, so a caller must not read it as proof that the engine got the request.
  if (m_ulGatewayState.load() != GATEWAY_STATE_RUNNING) return STATUS_OK;
  EngineMessage message;
  message.SetPayload(request, sizeof *request);
  return SendMessageToEngine(&message);
}

// --- The connection bookkeeping ----------------------------------------------------

std::int32_t CFIXModerator::GetConnectionCount(int kind) {
  ErrorReport report(kClassName, "GetConnectionCount");
  // -1 marks a count that could not be taken, as opposed to a real zero, so callers must test for
  // it before they use the number.
  if (!ErrorReport::HasFrontEnd()) return -1;
  if (!m_pcConnectionInfoManager) {
    report.Report(-9950, SEVERITY_HIGH, "ConnectionInfoManager null.");
    return -1;
  }
  return m_pcConnectionInfoManager->GetConnectionCount(kind);
}

// Without a manager the answer is null and nothing is logged, so the caller has to test the
// pointer. The two map getters further down behave the same way.
CThreadSafeHash* CFIXModerator::GetDealerwiseConnectionStatus() {
  return m_pcConnectionInfoManager ? m_pcConnectionInfoManager->GetDealerwiseConnectionStatus()
                                   : nullptr;
}

// With no manager this does nothing, and the caller is not told.
void CFIXModerator::RemoveLoggedOffDealers() {
  if (m_pcConnectionInfoManager) m_pcConnectionInfoManager->RemoveLoggedOffDealers();
}

StatusWord CFIXModerator::GetDealerConnectionHistory(const char* dealerKey,
                                                     CThreadSafePtrList*& list) {
  ErrorReport report(kClassName, "GetDealerConnectionHistory");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (dealerKey == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "Parameter null.");
    return STATUS_FAILED;
  }
  if (!m_pcConnectionInfoManager) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "FIXConnectionInfoManager null.");
    return STATUS_FAILED;
  }
  // `list` refers to the caller's own pointer. The earlier returns leave it as the caller set it,
  // so the status must be looked at before the list is used.
  if (m_pcConnectionInfoManager->GetDealerConnectionHistory(dealerKey, list) == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "GetDealerConnectionHistory failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::GetDealerIdListFromGroupId(const char* groupId,
                                                     CThreadSafePtrList*& list) {
  ErrorReport report(kClassName, "GetDealerIdListFromGroupId");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (groupId == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "Parameter null.");
    return STATUS_FAILED;
  }
  if (!m_pcConnectionInfoManager) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "FIXConnectionInfoManager null.");
    return STATUS_FAILED;
  }
  // As with the history above, a failure is logged here and every other answer becomes STATUS_OK.
  if (m_pcConnectionInfoManager->GetDealerIdListFromGroupId(groupId, list) == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "GetDealerIdListFromGroupId failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

CThreadSafeHash* CFIXModerator::GetDealerHistoryMap() {
  return m_pcConnectionInfoManager ? m_pcConnectionInfoManager->GetDealerHistoryMap() : nullptr;
}

CThreadSafeHash* CFIXModerator::GetGroupDealerMap() {
  return m_pcConnectionInfoManager ? m_pcConnectionInfoManager->GetGroupDealerMap() : nullptr;
}

// --- The engine's tables -------------------------------------------------------------

StatusWord CFIXModerator::GetDealerwiseSequenceNumbers(CThreadSafePtrList*& list) {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  // The leading `::` matters: the plain name would find this member, which takes the same
  // argument, and the call would recurse without end. CleanSequenceNumberList below needs it for
  // the same reason.
  return LoggedOnFailure(::GetDealerwiseSequenceNumbers(list), "GetDealerwiseSequenceNumbers",
                         "GetDealerwiseSequenceNumbers failed");
}

StatusWord CFIXModerator::CleanSequenceNumberList() {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  return LoggedOnFailure(::CleanSequenceNumberList(), "CleanSequenceNumberList",
                         "CleanSequenceNumberList failed");
}

StatusWord CFIXModerator::GetDealerwiseThrottlingConfiguration(CThreadSafeHash*& hash,
                                                               std::int32_t& count) {
  // No front-end test and no log line, unlike the neighbouring calls: the engine's answer goes
  // straight back to the caller.
  return ::GetDealerwiseThrottlingConfiguration(hash, count);
}

void CFIXModerator::CleanThrottlingConfiguration() { ::CleanThrottlingConfiguration(); }

StatusWord CFIXModerator::GetBCastDelayTime(std::int32_t& delayMilliseconds) {
  // Without a front end the engine is not asked, and the caller's variable keeps its old value.
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  return LoggedOnFailure(::GetBCastDelayTimeInterval(delayMilliseconds), "GetBCastDelayTime",
                         "GetBCastDelayTime failed");
}

// Six of the seven references are plain int, so two of them swapped here or in the call below
// would still compile and mix up the settings. Keep both lists in the same order.
StatusWord CFIXModerator::GetLogGenerateConfig(int& omsLog, int& tarvenLog, int& loginLogoffLog,
                                               int& requestLog, int& responseLog,
                                               int& drainerLog, std::int32_t& logSizeMB) {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  return LoggedOnFailure(::GetLogGenerateConfig(omsLog, tarvenLog, loginLogoffLog, requestLog,
                                                responseLog, drainerLog, logSizeMB),
                         "GetLogGenerateConfig", "GetLogGenerateConfig failed");
}
