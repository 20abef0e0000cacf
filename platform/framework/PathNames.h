#pragma once
// File-name helpers of the document manager.

#include <QString>

#include <string>
#include <string_view>

// The absolute, normalised form of a path; the path unchanged when it cannot be made absolute.
std::string FullPathName(std::string_view pathName);

// Paths are bytes in the file system's encoding (UTF-8), unlike the Latin-1 texts: these
// convert them for the widgets and back.
QString PathToQt(std::string_view pathName);
std::string PathFromQt(const QString& pathName);
