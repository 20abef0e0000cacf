#pragma once
// The host-echo settings in one word, the count and character brought into their ranges, so
// that a reader thread takes all four at one moment.

#include "views/CHostEchoSettings.h"

#include <cstdint>

std::uint64_t PackHostEcho(const CHostEchoSettings& settings);
CHostEchoSettings UnpackHostEcho(std::uint64_t packed);
