/*
 * Holds one process-wide callback, loaded once per call so a concurrent removal cannot null it
 * between check and use.
 */
#include "platform/WaitService.h"

#include <atomic>

namespace {
std::atomic<WaitServiceFunction> g_service{nullptr};
}

void SetWaitService(WaitServiceFunction service) { g_service.store(service); }

void ServeWhileWaiting() {
  if (WaitServiceFunction service = g_service.load()) service();
}
