// POSITION: where a walk over a thread-safe container stands; null is the end.
#pragma once

struct PositionTag;
using POSITION = PositionTag*;
