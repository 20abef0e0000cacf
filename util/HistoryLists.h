#pragma once
// The four text histories the whole program shares. They live from the first use to the end
// of the process; the application loads them at start-up and stores them at exit.

#include "util/CDirectoryNameHistory.h"
#include "util/CStringHistory.h"

#include <string_view>

inline constexpr std::string_view kSourceNamesSection = "SourceNames";
inline constexpr std::string_view kDestNamesSection = "DestNames";
inline constexpr std::string_view kPathNamesSection = "PathNames";
inline constexpr std::string_view kDescriptionsSection = "Descriptions";

// The full path of every file chosen in a save dialog (file-system bytes).
CStringHistory& SourceNames();
// Carried over unchanged.
CStringHistory& DestNames();
// Every folder a file dialog starts in or ends in (file-system bytes, ending in "/").
CDirectoryNameHistory& PathNames();
// Carried over unchanged.
CStringHistory& Descriptions();
