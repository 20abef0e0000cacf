#pragma once
// Settings keys, section names and file keys that carry a number: "file%03i" and 7 give
// "file007".

#include <cstdio>
#include <string>

inline std::string NumberedText(const char* format, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}
