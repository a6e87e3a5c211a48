/*
 * Turns dealer records handed in one at a time into rows of a list, and dresses the frame around
 * it.
 */
#include "ui/views/CFIXSequenceNumberLogView.h"

#include <QMdiSubWindow>
#include <cstring>

#include "engine/DealerRecords.h"

CFIXSequenceNumberLogView::CFIXSequenceNumberLogView(QWidget* parent) : CDisplayView(parent) {
  SetDisplayModel(&m_cModel);
}

StatusWord CFIXSequenceNumberLogView::UpdateSequenceNumberLogView(
    const DealerSequenceNumberInfo* info) {
  if (info == nullptr) return STATUS_FAILED;
  // The engine owns the element; its first 14 bytes are read, unaligned.
  DealerSequenceNumberInfo element;
  // Reading fields straight through the pointer would be undefined behaviour at a misaligned
  // address; the local copy is aligned.
  std::memcpy(static_cast<void*>(&element), info, sizeof element);
  m_cModel.AppendRow(element.dealerId, element.incomingNumber - 1u, element.outgoingNumber - 1u);
  viewport()->update();
  scrollToBottom();
  return STATUS_OK;
}

void CFIXSequenceNumberLogView::OnInitialUpdate(QMdiSubWindow* frame) {
  CDisplayView::OnInitialUpdate(frame);
  // Without a frame, only the title and button steps are skipped; the background colour is still
  // applied.
  if (frame != nullptr) {
    frame->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    frame->setWindowTitle(QStringLiteral("Sequence Number Log View."));
  }
  ApplyBackgroundColour();
}
