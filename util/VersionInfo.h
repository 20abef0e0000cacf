#pragma once
// Texts of the program's version resource, for the about boxes.

#include "resources/VersionResource.h"

#include <span>
#include <string>
#include <string_view>

// How the utility library names itself in the about box.
inline constexpr std::string_view kUtilLibVersionText = "mqLib 3.0.0.28";

// The value of key in the first block of the languages German, English (US) and neutral, in
// that order; "Bad resource data" without a resource, empty when no block has the key.
std::string GetVersionString(std::string_view key);
std::string GetVersionString(std::string_view key, std::span<const CVersionBlock> resource);

std::string GetProductName();
// The product version with "V " in front unless it starts with "V" already.
std::string GetProductVersion();
std::string GetCompanyName();
std::string GetLegalNotice();

// The "V " rule on its own.
std::string WithVersionPrefix(std::string_view version);
