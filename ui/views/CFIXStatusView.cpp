/*
 * Shows status lines as list rows; a single line is stamped if needed, then takes the same append,
 * repaint and scroll path as a batch.
 */
#include "ui/views/CFIXStatusView.h"

#include <QFontDatabase>
#include <QMdiSubWindow>

#include "platform/Clock.h"

namespace {
QFont ListFont() {
  QFont font = QFontDatabase::hasFamily(QStringLiteral("Verdana")) ? QFont(QStringLiteral("Verdana"))
                                                                  : QFont();
  font.setPixelSize(13);
  return font;
}
}  // namespace

CFIXStatusView::CFIXStatusView(QWidget* parent) : CDisplayView(parent) {
  setFont(ListFont());
  SetDisplayModel(&m_cModel);
}

StatusWord CFIXStatusView::AddStatusLine(const std::string& text, std::uint32_t time) {
  // Only 0 is replaced, so a caller's time of 1000 stays 1000.
  const StatusLine line{text, time != 0 ? time : static_cast<std::uint32_t>(NowSeconds())};
  AddStatusLines(std::span(&line, 1));
  return STATUS_OK;
}

void CFIXStatusView::AddStatusLines(std::span<const StatusLine> lines) {
  if (lines.empty()) return;
  m_cModel.AppendLines(lines);
  viewport()->update();
  scrollToBottom();
}

void CFIXStatusView::OnInitialUpdate(QMdiSubWindow* frame) {
  CDisplayView::OnInitialUpdate(frame);
  ApplyBackgroundColour();
  // Or-ing in the flag keeps the frame's other state bits, which a plain assignment would drop.
  if (frame != nullptr) frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}
