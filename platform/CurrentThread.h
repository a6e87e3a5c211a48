// The calling thread as the kernel sees it: its id, as the error log shows it, and
// its scheduling weight.
#pragma once

#include <cstdint>

std::uint32_t CurrentThreadId();
// Runs the calling thread below normal priority (a higher nice value of its own),
// so background formatting yields to the interface thread. False when refused.
bool LowerCurrentThreadPriority();
