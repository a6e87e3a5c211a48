/*
 * The constructor registers a function that makes one processEvents pass, and only on the
 * application object's own thread; the destructor unregisters it by setting null.
 */
#include "ui/frame/InterfaceWaitService.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/WaitService.h"

namespace {
void ServeInterface() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || QThread::currentThread() != application->thread()) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
}  // namespace

CInterfaceWaitService::CInterfaceWaitService() { SetWaitService(&ServeInterface); }

CInterfaceWaitService::~CInterfaceWaitService() { SetWaitService(nullptr); }
