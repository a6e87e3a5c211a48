// AncillaryRequest: one long gateway operation queued on the request worker. A
// moderator operation allocates it, the worker owns it once the store took it and
// releases it after processing. Only the code is read.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t ANCILLARY_START_GATEWAY = 0;
inline constexpr std::uint32_t ANCILLARY_TRANS_RECOVERY = 1;
inline constexpr std::uint32_t ANCILLARY_NON_TRANS_RECOVERY = 2;
inline constexpr std::uint32_t ANCILLARY_FETCH_NON_TRANS_RECOVERY_CONFIG = 3;

struct AncillaryRequest {
  std::uint32_t code = 0;
  std::uint8_t reserved[20] = {};  // zero; nothing reads it
};
