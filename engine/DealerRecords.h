// The engine's own per-dealer records that the gateway reads through the engine's
// containers: a sequence-number entry (element of the list GetDealerwiseSequenceNumbers
// hands out) and a throttling entry (value of the hash GetDealerwiseThrottlingConfiguration
// hands out, keyed by the dealer id text). The engine owns both; the gateway reads
// them, and writes a throttling threshold in place, until the matching clean call.
// Packed, little-endian, checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct DealerSequenceNumberInfo {
  char dealerId[6] = {};  // at most 5 characters
  std::uint32_t incomingNumber = 0;
  std::uint32_t outgoingNumber = 0;
};

struct DealerThrottlingInfo {
  char dealerId[6] = {};  // the engine's own; the gateway does not read it
  std::int32_t threshold = 0;  // threshold byte count; 0 after a delete
};

#pragma pack(pop)

static_assert(sizeof(DealerSequenceNumberInfo) == 14);
static_assert(offsetof(DealerSequenceNumberInfo, dealerId) == 0);
static_assert(offsetof(DealerSequenceNumberInfo, incomingNumber) == 6);
static_assert(offsetof(DealerSequenceNumberInfo, outgoingNumber) == 10);

static_assert(sizeof(DealerThrottlingInfo) == 10);
static_assert(offsetof(DealerThrottlingInfo, dealerId) == 0);
static_assert(offsetof(DealerThrottlingInfo, threshold) == 6);
