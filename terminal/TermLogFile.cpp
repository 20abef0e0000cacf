// Saving a data store to a terminal log file and loading one back.
#include "terminal/TermLogFile.h"

#include "platform/sys/CReadFile.h"
#include "platform/sys/CReplacingFile.h"
#include "terminal/CTermDataBag.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using EReport = CTermLogResult::EReport;
using ECause = CTermLogResult::ECause;

constexpr std::string_view kHeaderStart = ";KOB, Version=1, Size=";
// Units are read and written in large chunks; a multiple of 32 bytes keeps every chunk on
// whole 16-unit blocks.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kChunkUnits = kChunkBytes / 2;
constexpr std::uint64_t kUnitsPerBlock = 16;

CTermLogResult Failure(EReport report, ECause cause, int error)
{
    return {report, cause, error};
}

// White space as the C library's scanf sees it.
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A failed load leaves the store empty.
CTermLogResult LoadFailure(CTermDataBag& bag, ECause cause, int error)
{
    bag.Clear();
    return Failure(EReport::OpenFailed, cause, error);
}

} // namespace

CTermLogHeader ParseTermLogHeader(std::string_view window)
{
    CTermLogHeader header;
    std::string_view text = window.substr(0, std::min(window.size(), kTermLogHeaderWindow));
    text = text.substr(0, text.find('\0'));
    if (const std::size_t lf = text.find('\n'); lf != std::string_view::npos)
        header.dataOffset = lf + 1;

    // Literal characters must match exactly; each blank of the pattern matches any run of
    // white space, also none. The CR LF at the pattern's end would match anything after the
    // number, so the number ends the match.
    std::size_t pos = 0;
    const auto skipSpace = [&] {
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
    };
    for (const char expected : kHeaderStart) {
        if (IsSpace(expected)) {
            skipSpace();
            continue;
        }
        if (pos >= text.size() || text[pos] != expected)
            return header;
        ++pos;
    }

    // A signed decimal number; leading zeros do not make it octal.
    skipSpace();
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    if (pos >= text.size() || !IsDigit(text[pos]))
        return header;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        value = std::min(value * 10 + (text[pos] - '0'), kLimit);
    header.matched = true;
    header.count = negative ? -value : std::min(value, kLimit - 1);
    return header;
}

CTermLogResult SaveTermLogFile(const CTermDataBag& bag, const std::string& path)
{
    // The old file stays as it was until the new one is complete.
    CReplacingFile file;
    if (!file.Open(path))
        return Failure(EReport::SaveFailed, ECause::CannotCreate, file.LastError());

    // One copy under the store's lock, and a header that counts exactly what was copied, so
    // that appends or a trim on the reader thread cannot mix old and new data into the file.
    std::vector<TermUnit> units(bag.GetUnitCount());
    units.resize(bag.GetUnits(0, units.data(), static_cast<std::uint32_t>(units.size())));

    char header[40];
    const int headerSize = std::snprintf(header, sizeof header, ";KOB, Version=1, Size=%08u\r\n",
                                         static_cast<unsigned>(units.size()));
    if (!file.Write(header, static_cast<std::size_t>(headerSize)))
        return Failure(EReport::SaveFailed, ECause::WriteError, file.LastError());

    std::vector<unsigned char> bytes(kChunkBytes);
    for (std::size_t first = 0; first < units.size(); first += kChunkUnits) {
        const std::size_t count = std::min(kChunkUnits, units.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            bytes[2 * i] = static_cast<unsigned char>(units[first + i] & 0xFF);
            bytes[2 * i + 1] = static_cast<unsigned char>(units[first + i] >> 8);
        }
        if (!file.Write(bytes.data(), 2 * count))
            return Failure(EReport::SaveFailed, ECause::WriteError, file.LastError());
    }
    if (!file.Commit())
        return Failure(EReport::SaveFailed, ECause::WriteError, file.LastError());
    return {};
}

CTermLogResult LoadTermLogFile(CTermDataBag& bag, const std::string& path)
{
    // Only a regular file is a log: a FIFO or a device would give whatever it happens to hold.
    CReadFile file;
    if (!file.Open(path))
        return Failure(EReport::OpenFailed, ECause::CannotOpen, file.LastError());

    bag.Clear();
    unsigned char window[kTermLogHeaderWindow];
    std::size_t windowSize = 0;
    if (!file.Read(window, sizeof window, windowSize))
        return LoadFailure(bag, ECause::ReadError, file.LastError());
    const CTermLogHeader header =
        ParseTermLogHeader({reinterpret_cast<const char*>(window), windowSize});
    // An empty file, or one written by another program or version, opens as an empty terminal.
    if (!header.matched)
        return {};
    if (header.count < 0)
        return LoadFailure(bag, ECause::NegativeCount, 0);
    if (header.dataOffset == std::string_view::npos)
        return LoadFailure(bag, ECause::NoLineEnd, 0);

    // The count is the file's claim: room is made only for what the file can hold and the
    // store can keep.
    const auto announced = static_cast<std::uint64_t>(header.count);
    const std::uint64_t fileUnits =
        file.Size() > header.dataOffset ? (file.Size() - header.dataOffset) / 2 : 0;
    bag.Reserve(static_cast<std::uint32_t>(
        std::min({announced, fileUnits, std::uint64_t{CTermDataBag::MAX_UNITS}})));

    if (!file.Seek(header.dataOffset))
        return LoadFailure(bag, ECause::ReadError, file.LastError());

    // Whole 16-unit blocks are taken until the announced count is reached, so a file with
    // more data than announced gives up to 15 units more; a trailing odd byte is dropped.
    const std::uint64_t wanted = (announced + kUnitsPerBlock - 1) / kUnitsPerBlock * kUnitsPerBlock;
    std::vector<unsigned char> bytes(kChunkBytes);
    std::vector<TermUnit> units(kChunkUnits);
    for (std::uint64_t added = 0; added < wanted;) {
        const std::size_t ask =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, 2 * (wanted - added)));
        std::size_t got = 0;
        if (!file.Read(bytes.data(), ask, got))
            return LoadFailure(bag, ECause::ReadError, file.LastError());
        const std::size_t count = got / 2;
        for (std::size_t i = 0; i < count; ++i)
            units[i] = static_cast<TermUnit>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        bag.AddUnits(units.data(), static_cast<std::uint32_t>(count));
        added += count;
        if (got < ask)
            break;
    }
    return {};
}

std::string WithTermLogExtension(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    std::string result(name);
    if (last.find('.') == std::string_view::npos)
        result += kTermLogExtension;
    return result;
}
