#pragma once
// How the port library names itself in the about box.

#include <string_view>

inline constexpr std::string_view kPortLibVersionText = "mqUsbLib 3.0.0.124";
