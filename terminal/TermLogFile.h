#pragma once
// Terminal log files (.kob): an ASCII header line with the unit count, then every unit of a
// data store, two bytes each, low byte first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CTermDataBag;

inline constexpr std::string_view kTermLogExtension = ".kob";

// What a save or a load came to, for the document to show the matching standard report.
struct CTermLogResult {
    enum class EReport {
        None,       // done; nothing to show
        SaveFailed, // the standard report for a document that could not be saved
        OpenFailed, // the standard report for a document that could not be opened
    };
    enum class ECause {
        None,
        CannotCreate,  // the file could not be created for writing, or may not be (error)
        WriteError,    // writing, flushing or replacing the old file failed (error)
        CannotOpen,    // the file could not be opened for reading, or is no log (error)
        ReadError,     // reading failed (error)
        NegativeCount, // the header announces a negative number of units
        NoLineEnd,     // the header has no LF in its first 49 bytes
    };

    EReport report = EReport::None;
    ECause cause = ECause::None;
    // The errno of the failed call; 0 when the file's content is the cause.
    int error = 0;

    bool Succeeded() const { return report == EReport::None; }
};

// What the first bytes of a file say, parsed as tolerantly as the files met in practice need.
struct CTermLogHeader {
    // The text matched up to and including the unit count.
    bool matched = false;
    // The count as written, saturated to the range of a 32-bit signed integer.
    std::int64_t count = 0;
    // Where the units begin: right after the first LF; npos when the text has none.
    std::size_t dataOffset = std::string_view::npos;
};

inline constexpr std::size_t kTermLogHeaderWindow = 49;

// window: the first bytes of the file (at most kTermLogHeaderWindow), taken as a text that
// ends at a zero byte.
CTermLogHeader ParseTermLogHeader(std::string_view window);

// Writes the units that bag holds at the moment of the call to path. The file there is replaced
// only by a complete new one: after a failure it is as it was. A symbolic link stays and its
// file is replaced, unless another user's link in a shared sticky folder (EACCES, see
// CReplacingFile); a folder is refused with EISDIR, any other file that is not a regular one
// (a FIFO, a device) with EINVAL.
CTermLogResult SaveTermLogFile(const CTermDataBag& bag, const std::string& path);
// Clears bag and fills it from path. A file without a recognisable header (an empty one, one of
// another program or version) leaves bag empty and succeeds. A failed read leaves bag empty; a
// file that cannot be opened leaves it untouched; so does one that is not a regular file
// (EISDIR for a folder, EINVAL otherwise).
CTermLogResult LoadTermLogFile(CTermDataBag& bag, const std::string& path);

// The name the user chose, with ".kob" added when its last component has no extension.
std::string WithTermLogExtension(std::string_view name);
