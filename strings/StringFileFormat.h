#pragma once
// The fixed lines of string files and the texts of their errors.

#include <string>
#include <string_view>

inline constexpr std::string_view kStringFileHeader = ";KOB, StringVersion=3";
inline constexpr std::string_view kStringFileHeaderVersion1 = ";KOB, StringVersion=1";
inline constexpr std::string_view kStringFileSeparator =
    ";-----------------------------------------------------";
inline constexpr std::string_view kStringFileEnd = ";KOB end of file";
inline constexpr std::string_view kStringFileExtension = ".kos";

// A longer line ends the read: no text of a string file comes near it.
inline constexpr std::size_t kMaxStringFileLine = 1024 * 1024;

// The string-table text with this id, "%1" replaced by the path and "%2" by the system's
// description of the error number.
std::string StringFileErrorText(unsigned messageId, std::string_view path, int error = 0);
// "Failed to open document.": a line the set could not take.
std::string StringFileLineErrorText();

// The file name in the folder of chosenPath: the backup written before a file is read in.
std::string BackupPathBeside(std::string_view chosenPath, std::string_view fileName);
