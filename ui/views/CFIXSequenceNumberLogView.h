// CFIXSequenceNumberLogView: the sequence-number window's list, a snapshot of the
// engine's per-dealer numbers taken when the window opens; nothing updates it later.
// Interface thread only.
#pragma once

#include "foundation/StatusWord.h"
#include "ui/models/SequenceNumberLogModel.h"
#include "ui/views/CDisplayView.h"

struct DealerSequenceNumberInfo;

class CFIXSequenceNumberLogView : public CDisplayView {
  Q_OBJECT

 public:
  explicit CFIXSequenceNumberLogView(QWidget* parent = nullptr);

  // Appends the dealer's row: its id and both numbers minus 1, in unsigned 32-bit
  // arithmetic (0 shows as 4294967295). STATUS_FAILED for a null element.
  StatusWord UpdateSequenceNumberLogView(const DealerSequenceNumberInfo* info);

  // No maximise box, background colour, the title "Sequence Number Log View.".
  void OnInitialUpdate(QMdiSubWindow* frame) override;

  const SequenceNumberLogModel& Rows() const { return m_cModel; }

 private:
  SequenceNumberLogModel m_cModel;
};
