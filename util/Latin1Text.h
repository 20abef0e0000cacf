#pragma once
// The controls show the byte texts of ports, strings and lists as Latin-1, one character per
// byte, so that every byte value round-trips.

#include <QString>

#include <string>

inline QString Latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
