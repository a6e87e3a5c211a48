// CThreadSafeStlHash: string keys to 8-byte values, without a virtual table. See
// ThreadSafeStringMap for the locking contract.
#pragma once

#include <cstdint>

#include "foundation/ThreadSafeStringMap.h"

using CThreadSafeStlHash = ThreadSafeStringMap<std::uint64_t>;
