/*
 * Drains the store's problems into the error log, testing for a front end first so that untaken
 * problems stay waiting.
 */
#include "config/RegistryProblems.h"

#include <string>

#include "foundation/ErrorReport.h"
#include "platform/RegistryStore.h"

void LogRegistryProblems(const RegistryStore& store, const char* className, const char* function) {
  if (!ErrorReport::HasFrontEnd()) return;
  for (const std::string& problem : store.TakeProblems()) {
    ErrorReport report(className, function);
    report.Report(-9950, SEVERITY_HIGH, problem);
  }
}
