// LogEntryPool: recycles log queue entries. Producers take entries on every line
// and the writer hands them back in batches, so neither side pays for a malloc or a
// cross-thread free per line. Any thread may take or give.
#pragma once

#include <vector>
#include <memory>

#include "foundation/LogQueueEntry.h"

namespace LogEntryPool {

// An entry whose text is not cleared; its writer terminates the text.
std::unique_ptr<LogQueueEntry> Take();
// Takes back the entries of a written batch and clears it.
void Give(std::vector<LogQueueEntry*>& entries);

}  // namespace LogEntryPool
