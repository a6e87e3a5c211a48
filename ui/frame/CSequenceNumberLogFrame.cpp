/*
 * The view state is written directly, while the remaining clean-up is queued for the main window;
 * a missing moderator or queue skips only its own half.
 */
#include "ui/frame/CSequenceNumberLogFrame.h"

#include "core/CFIXModerator.h"
#include "ui/CPostedMessageEvent.h"

void CSequenceNumberLogFrame::OnClosing() {
  if (CFIXModerator* moderator = m_pcFIXModerator.load()) {
    moderator->SetSequenceNumberLogViewState(WINDOW_STATE_CLOSED);
  }
  if (Context().mainWindow != nullptr) {
    PostedMessage closed;
    closed.message = WM_SEQUENCE_NUMBER_LOG_CLOSED;
    Context().mainWindow->PostMessage(std::move(closed));
  }
}
