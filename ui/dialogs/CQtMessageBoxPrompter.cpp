/*
 * Queues message boxes from any thread and hands them to a presenter on the interface thread.
 * PostMessageBox appends to a mutex-guarded list and wakes m_cShow, whose callback
 * ShowPendingBoxes takes the whole list and shows it in order. Questions skip the queue, since
 * their caller needs the answer at once.
 */
#include "ui/dialogs/CQtMessageBoxPrompter.h"

#include <QMessageBox>
#include <QThread>

void CQtMessageBoxPresenter::ShowMessage(QWidget* parent, const QString& caption,
                                         const QString& text, MessageBoxIcon icon) {
  const QMessageBox::Icon shown = icon == MessageBoxIcon::Exclamation   ? QMessageBox::Warning
                                  : icon == MessageBoxIcon::Information ? QMessageBox::Information
                                                                        : QMessageBox::NoIcon;
  // The parent (or Qt, on closing) owns the box; open() does not wait for it.
  auto* box = new QMessageBox(shown, caption, text, QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

bool CQtMessageBoxPresenter::AskYesNo(QWidget* parent, const QString& caption,
                                      const QString& text) {
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes) == QMessageBox::Yes;
}

CQtMessageBoxPrompter::CQtMessageBoxPrompter(QWidget* parent, CMessageBoxPresenter* presenter,
                                             QString caption)
    : m_pcParent(parent),
      m_pcPresenter(presenter != nullptr ? presenter : &m_cQtPresenter),
      m_strCaption(std::move(caption)) {}

void CQtMessageBoxPrompter::PostMessageBox(const std::string& text, MessageBoxIcon icon) {
  bool wake = false;
  {
    std::lock_guard lock(m_mxBoxes);
    m_vPendingBoxes.push_back({text, icon});
    // Only the first post since the last drain wakes the interface thread: three quick posts make
    // one wake and three boxes.
    wake = !m_bBoxesPosted;
    m_bBoxesPosted = true;
  }
  if (wake) m_cShow.Post();
}

void CQtMessageBoxPrompter::ShowPendingBoxes() {
  std::vector<PendingBox> boxes;
  {
    std::lock_guard lock(m_mxBoxes);
    // Taking the list and clearing the flag under one lock means a later post starts a new batch
    // with its own wake. The boxes are shown unlocked, so posting threads never wait on the
    // presenter.
    boxes.swap(m_vPendingBoxes);
    m_bBoxesPosted = false;
  }
  for (const PendingBox& box : boxes) {
    m_pcPresenter->ShowMessage(m_pcParent.data(), m_strCaption, QString::fromStdString(box.text),
                               box.icon);
  }
}

bool CQtMessageBoxPrompter::AskYesNo(const std::string& text, const std::string& caption) {
  if (QThread::currentThread() != m_cShow.thread()) return false;
  return m_pcPresenter->AskYesNo(m_pcParent.data(), QString::fromStdString(caption),
                                 QString::fromStdString(text));
}
