#pragma once
// File-name helpers of the document manager.

#include <string>
#include <string_view>

// The absolute, normalised form of a path; the path unchanged when it cannot be made absolute.
std::string FullPathName(std::string_view pathName);
