/*
 * A flag kept beside the pending list lets one wake-up serve a whole batch: the first call queued
 * posts it, and later ones only append until ApplyPending takes the list.
 */
#include "ui/frame/CMainFrameCalls.h"

#include "ui/frame/CMainFrame.h"

CMainFrameCalls::CMainFrameCalls(CMainFrame* frame) : m_pcFrame(frame) {}

void CMainFrameCalls::SetApplicationTitle(const std::string& version) { Queue(version); }

void CMainFrameCalls::DisableNonTransactionalRecoveryMenu(short code) { Queue(code); }

void CMainFrameCalls::Queue(Call call) {
  bool wake = false;
  {
    std::lock_guard lock(m_mxCalls);
    m_vPending.push_back(std::move(call));
    wake = !m_bPosted;
    m_bPosted = true;
  }
  if (wake) m_cApply.Post();
}

void CMainFrameCalls::ApplyPending() {
  std::vector<Call> calls;
  {
    std::lock_guard lock(m_mxCalls);
    // The swap keeps the lock short: the frame's methods run unlocked, and a call queued meanwhile
    // posts a fresh wake-up.
    calls.swap(m_vPending);
    m_bPosted = false;
  }
  CMainFrame* frame = m_pcFrame.data();
  if (frame == nullptr) return;
  for (const Call& call : calls) {
    if (const auto* version = std::get_if<std::string>(&call)) {
      frame->SetApplicationTitle(*version);
    } else {
      frame->DisableNonTransactionalRecoveryMenu(std::get<short>(call));
    }
  }
}
