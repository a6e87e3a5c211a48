/*
 * Passes host requests to the global client-library functions and routes that library's events to
 * AgentLink. Requests with an unusable buffer are answered here, before the library is reached.
 * The leading :: on the library calls matters: without it, a member with the same name and
 * parameters would call itself without end.
 */
#include "core/CTCPConnectWrapper.h"

#include "core/AgentLink.h"
#include "engine/Corvelle.h"
#include "foundation/StatusWord.h"

namespace {

constexpr std::int16_t kFailed = static_cast<std::int16_t>(STATUS_FAILED);

// Length is signed, so a size of 40000 squeezed into 16 bits arrives as -25536 and is refused too.
bool Refused(const char* buffer, std::int16_t length) { return buffer == nullptr || length < 1; }

}  // namespace

std::int16_t CTCPConnectWrapper::InitializeHost(char* request, std::int16_t length) {
  // Tested before the channel status, so a bad request fails even when the channel is up.
  if (Refused(request, length)) return kFailed;
  if (::GetTCPConnectChannelStatus() == 1) return 1;
  return ::InitializeHost(request, length);
}

std::int16_t CTCPConnectWrapper::ConnectToHost(char* request, std::int16_t length) {
  if (Refused(request, length)) return kFailed;
  return ::ConnectToHost(request, length);
}

std::int16_t CTCPConnectWrapper::SendToHost(char* data, std::int16_t length) {
  if (Refused(data, length)) return kFailed;
  return ::SendToHost(data, length);
}

std::int16_t CTCPConnectWrapper::SetCallbacks() {
  if (::SetCallbackConnMsg(&CTCPConnectWrapper::OnConnMsg) == -1) return kFailed;
  // A failure here leaves the connection callback registered; nothing is rolled back.
  if (::SetCallbackErrorMsg(&CTCPConnectWrapper::OnErrorMsg) == -1) return kFailed;
  return ::SetCallbackRecvMsg(&CTCPConnectWrapper::OnRecvMsg);
}

std::int16_t CTCPConnectWrapper::DeinitializeHost(char* request, std::int16_t length) {
  if (Refused(request, length)) return kFailed;
  return ::DeinitializeHost(request, length);
}

std::int16_t CTCPConnectWrapper::GetChannelStatus() { return ::GetTCPConnectChannelStatus(); }

std::int16_t CTCPConnectWrapper::OnConnMsg(char* data, std::int16_t length) {
  return AgentLink::OnHostConnMsg(data, length);
}

std::int16_t CTCPConnectWrapper::OnRecvMsg(char* data, std::int16_t length) {
  return AgentLink::OnHostRecvMsg(data, length);
}

std::int16_t CTCPConnectWrapper::OnErrorMsg(char* data, std::int16_t length) {
  return AgentLink::OnHostErrorMsg(data, length);
}
