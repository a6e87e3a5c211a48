/*
 * Records the closed state with the moderator, if there is one, before posting the closing
 * message, if a main window exists.
 */
#include "ui/frame/CConnectionLogFrame.h"

#include "core/CFIXModerator.h"
#include "ui/CPostedMessageEvent.h"

void CConnectionLogFrame::OnClosing() {
  if (CFIXModerator* moderator = m_pcFIXModerator.load()) {
    moderator->SetConnectionLogViewState(WINDOW_STATE_CLOSED);
  }
  if (Context().mainWindow != nullptr) {
    PostedMessage closed;
    closed.message = WM_CONNECTION_LOG_CLOSED;
    Context().mainWindow->PostMessage(std::move(closed));
  }
}
