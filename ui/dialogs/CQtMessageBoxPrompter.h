// CQtMessageBoxPrompter: the Qt side of the core's message boxes. A box raised on
// any thread is queued under a lock and shown later on the interface thread, never
// waited for; a Yes/No question is asked on the interface thread only. Tests hand in
// a presenter that records the boxes and scripts the answers, so no test blocks.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <mutex>
#include <string>
#include <vector>

#include "core/OperatorInterface.h"
#include "ui/CInterfaceThreadCall.h"

// How boxes reach the operator. Interface thread only.
class CMessageBoxPresenter {
 public:
  virtual ~CMessageBoxPresenter() = default;
  // Shows an OK box and returns at once; the box closes itself when answered.
  virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text,
                           MessageBoxIcon icon) = 0;
  // Asks with Yes and No buttons (Yes the default) and waits for the answer.
  virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// The presenter with Qt's message boxes.
class CQtMessageBoxPresenter : public CMessageBoxPresenter {
 public:
  void ShowMessage(QWidget* parent, const QString& caption, const QString& text,
                   MessageBoxIcon icon) override;
  bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
};

class CQtMessageBoxPrompter : public CMessageBoxPrompter {
 public:
  // Made on the interface thread. parent: the main window (may go first); presenter:
  // null for Qt's boxes, else it outlives the prompter.
  explicit CQtMessageBoxPrompter(QWidget* parent, CMessageBoxPresenter* presenter = nullptr,
                                 QString caption = QStringLiteral("TarvenGateway"));

  // Interface thread: the window the boxes show over, once it exists.
  void SetParent(QWidget* parent) { m_pcParent = parent; }

  // Any thread: the box appears later, in the order of the calls.
  void PostMessageBox(const std::string& text, MessageBoxIcon icon) override;
  // Interface thread only; asked from another thread it answers No without asking.
  bool AskYesNo(const std::string& text, const std::string& caption);
  // Interface thread: shows at once the boxes posted so far, which otherwise show on
  // the wake's turn of the event loop.
  void ShowPendingBoxes();

 private:
  struct PendingBox {
    std::string text;
    MessageBoxIcon icon;
  };

  QPointer<QWidget> m_pcParent;
  CQtMessageBoxPresenter m_cQtPresenter;
  CMessageBoxPresenter* const m_pcPresenter;
  const QString m_strCaption;

  std::mutex m_mxBoxes;
  std::vector<PendingBox> m_vPendingBoxes;  // guarded by m_mxBoxes
  bool m_bBoxesPosted = false;              // guarded by m_mxBoxes
  CInterfaceThreadCall m_cShow{[this] { ShowPendingBoxes(); }};
};
