// CFIXStatusView: the status window's list, one time-stamped row per status line,
// in Verdana 13 (or the default font where Verdana is missing). Rows are only
// appended and the last row is kept in view. Interface thread only: other threads
// reach it through the view manager's queue.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "foundation/StatusWord.h"
#include "ui/models/StatusLineModel.h"
#include "ui/views/CDisplayView.h"

class CFIXStatusView : public CDisplayView {
  Q_OBJECT

 public:
  explicit CFIXStatusView(QWidget* parent = nullptr);

  // Appends one line; time 0 stamps it with the current time.
  StatusWord AddStatusLine(const std::string& text, std::uint32_t time);
  // Appends lines already stamped, oldest first, as one insertion.
  void AddStatusLines(std::span<const StatusLine> lines);

  // Background colour and the frame maximised; the columns come with the model.
  void OnInitialUpdate(QMdiSubWindow* frame) override;

  const StatusLineModel& Lines() const { return m_cModel; }

 private:
  StatusLineModel m_cModel;
};
