// CMainFrameCalls: the main frame's entry points for the engine's callbacks. Any
// thread may call; each call is queued under a lock and applied on the interface
// thread, in the order received, to the frame if it is still there. Made on the
// interface thread; it may outlive the frame (the calls are then dropped).
#pragma once

#include <QPointer>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "core/OperatorInterface.h"
#include "ui/CInterfaceThreadCall.h"

class CMainFrame;

class CMainFrameCalls : public CMainFrameEntryPoints {
 public:
  explicit CMainFrameCalls(CMainFrame* frame);

  void SetApplicationTitle(const std::string& version) override;
  void DisableNonTransactionalRecoveryMenu(short code) override;

 private:
  using Call = std::variant<std::string, short>;  // a title's version, or a recovery code
  void Queue(Call call);
  void ApplyPending();

  QPointer<CMainFrame> m_pcFrame;  // interface thread only
  std::mutex m_mxCalls;
  std::vector<Call> m_vPending;  // guarded by m_mxCalls
  bool m_bPosted = false;        // guarded by m_mxCalls
  CInterfaceThreadCall m_cApply{[this] { ApplyPending(); }};
};
