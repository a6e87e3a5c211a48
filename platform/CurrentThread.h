// The kernel's id of the calling thread, as the error log shows it.
#pragma once

#include <cstdint>

std::uint32_t CurrentThreadId();
