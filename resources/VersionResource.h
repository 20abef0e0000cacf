#pragma once
// The program's version resource: blocks of named texts per language and code page.

#include <span>
#include <string_view>

struct CVersionValue {
    std::string_view key;
    std::string_view value;
};

struct CVersionBlock {
    unsigned language; // 1033: English (United States)
    unsigned codePage; // 1200: Unicode
    std::span<const CVersionValue> values;
};

// The resource of the running program, filled from the build.
std::span<const CVersionBlock> ProgramVersionResource();
