#pragma once
// Event words that reach a port's event callback besides the comm events of the serial
// reader (platform/serial/CommEvents.h).

#include "platform/serial/CommEvents.h"

#include <cstdint>

// With a non-zero error code: the reader failed (no buffer, failed USB read).
inline constexpr std::uint32_t kPevReaderFailed = kEvErr;
// The manager reopened the port after its device came back.
inline constexpr std::uint32_t kPevDeviceBack = 0x10000000;
// The manager closed the port because its device was removed.
inline constexpr std::uint32_t kPevDeviceGone = 0x20000000;
