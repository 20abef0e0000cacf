// Writing and checking the time-stamp companion of a log file.
#include "terminal/TimeStampFile.h"

#include "platform/sys/CReadFile.h"
#include "platform/sys/CReplacingFile.h"
#include "terminal/CTermDataBag.h"
#include "terminal/CTimeIndex.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Ties the recorded block times to the exact contents of the data store and gives them back only
// to a store that holds the same units. Saving and loading both take their copy of the units
// through TakeUnitsAndTimes, under the store's lock, and do the hashing and file work outside it.
// Saving builds the file in one buffer before writing. Loading empties the index first and fills
// it only after the last check, so a refused file contributes no times.
constexpr char kMagic[4] = {'K', 'O', 'B', 'T'};
constexpr std::uint16_t kVersion = 1;
constexpr std::uint16_t kHeaderSize = 32;
// Four bytes of unit index and eight of time. Padding can make sizeof(CEntryRecord) larger, so
// records are written and read field by field.
constexpr std::size_t kEntrySize = 12;

// The unit counts from the first unit the store still holds, not from the store's running
// position.
struct CEntryRecord {
    std::uint32_t unit;
    std::int64_t wallNs;
};

template <typename T>
void Put(std::vector<unsigned char>& out, T value)
{
    // The lowest byte goes first on any host: a 16-bit 32 becomes 0x20, 0x00. A negative time
    // keeps its two's complement bits through the unsigned cast.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

template <typename T>
T Get(const unsigned char* in)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= std::uint64_t{in[i]} << (8 * i);
    return static_cast<T>(value);
}

std::uint64_t HashUnits(const std::vector<TermUnit>& units)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const TermUnit unit : units)
        for (const unsigned char byte :
             {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)}) {
            // FNV-1a mixes the byte in before it multiplies; the other order would give different
            // hashes and reject existing companions.
            hash ^= byte;
            hash *= 0x100000001b3ULL;
        }
    return hash;
}

// The units and the entries that belong to them, from one moment.
void TakeUnitsAndTimes(const CTermDataBag& bag, const CTimeIndex& index,
                       std::vector<TermUnit>& units, std::vector<CEntryRecord>& entries)
{
    // One lock spans the units, the first position and the index, so a trim in between cannot
    // shift the times against the units.
    bag.WithLock([&] {
        units.resize(bag.GetUnitCount());
        units.resize(bag.GetUnits(0, units.data(), static_cast<std::uint32_t>(units.size())));
        const std::uint64_t first = bag.GetFirstPosition();
        for (std::size_t i = 0; i < index.GetCount(); ++i) {
            const CTimeIndex::CEntry& entry = index.GetEntry(i);
            // The block the first unit belongs to may have begun before it.
            const std::uint64_t unit = entry.position > first ? entry.position - first : 0;
            // Entries are expected in rising position, so the first one past the copied units ends
            // the loop. An empty store stops at once and yields no entries.
            if (unit >= units.size())
                break;
            const CEntryRecord record{static_cast<std::uint32_t>(unit),
                                      entry.monotonicNs + index.GetWallOffsetNs()};
            // Blocks that began before the first unit all land on unit 0, and the latest wins:
            // with first = 100, positions 80, 90 and 130 give 0 (the time of 90) and 30. This
            // keeps the units strictly rising, as loading demands.
            if (!entries.empty() && entries.back().unit == record.unit)
                entries.back() = record;
            else
                entries.push_back(record);
        }
    });
}

} // namespace

std::string TimeStampPathFor(const std::string& logPath)
{
    // "x.kob" gets "x.kobt"; any other name keeps its extension, so "x.txt" and "x.log" do not
    // share one companion.
    if (std::filesystem::path(logPath).extension() == ".kob")
        return logPath + "t";
    return logPath + std::string(kTimeStampExtension);
}

bool SaveTimeStampFile(const CTermDataBag& bag, const CTimeIndex& index, const std::string& path,
                       int& error)
{
    std::vector<TermUnit> units;
    std::vector<CEntryRecord> entries;
    TakeUnitsAndTimes(bag, index, units, entries);
    if (entries.empty()) {
        // A companion that does not exist is already the wanted result, so ENOENT counts as
        // success.
        if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
            error = errno;
            return false;
        }
        return true;
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(kHeaderSize + kEntrySize * entries.size());
    // The fields add up to kHeaderSize: 4 + 2 + 2 + 4 + 4 + 8 + 8 = 32. Loading reads them at
    // fixed offsets, so order and widths must change in both places.
    bytes.insert(bytes.end(), std::begin(kMagic), std::end(kMagic));
    Put<std::uint16_t>(bytes, kVersion);
    Put<std::uint16_t>(bytes, kHeaderSize);
    Put<std::uint32_t>(bytes, static_cast<std::uint32_t>(units.size()));
    Put<std::uint32_t>(bytes, static_cast<std::uint32_t>(entries.size()));
    Put<std::uint64_t>(bytes, HashUnits(units));
    Put<std::uint64_t>(bytes, 0);
    for (const CEntryRecord& entry : entries) {
        Put<std::uint32_t>(bytes, entry.unit);
        Put<std::int64_t>(bytes, entry.wallNs);
    }
    CReplacingFile file;
    if (!file.Open(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        error = file.LastError();
        return false;
    }
    return true;
}

bool LoadTimeStampFile(const CTermDataBag& bag, CTimeIndex& index, const std::string& path)
{
    std::vector<TermUnit> units;
    std::vector<CEntryRecord> none;
    // The store was just loaded: its times are the moment of loading, which mean nothing.
    bag.WithLock([&] { index.Clear(); });
    TakeUnitsAndTimes(bag, index, units, none);

    CReadFile file;
    if (!file.Open(path) || file.Size() < kHeaderSize)
        return false;
    unsigned char header[kHeaderSize];
    std::size_t got = 0;
    if (!file.Read(header, sizeof header, got) || got != sizeof header ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0 ||
        Get<std::uint16_t>(header + 4) != kVersion || Get<std::uint16_t>(header + 6) != kHeaderSize)
        return false;
    const auto unitCount = Get<std::uint32_t>(header + 8);
    const auto entryCount = Get<std::uint32_t>(header + 12);
    // The size check precedes the allocation below, so a false entry count cannot claim more
    // memory than the file's own size. The product is 64 bits wide because a 32-bit count times 12
    // can overflow 32 bits.
    if (unitCount != units.size() ||
        file.Size() != kHeaderSize + std::uint64_t{entryCount} * kEntrySize ||
        Get<std::uint64_t>(header + 16) != HashUnits(units))
        return false;
    std::vector<unsigned char> bytes(std::size_t{entryCount} * kEntrySize);
    if (!file.Read(bytes.data(), bytes.size(), got) || got != bytes.size())
        return false;
    std::vector<CEntryRecord> entries(entryCount);
    for (std::size_t i = 0; i < entryCount; ++i) {
        const unsigned char* in = bytes.data() + i * kEntrySize;
        entries[i] = {Get<std::uint32_t>(in), Get<std::int64_t>(in + 4)};
        // Units 0, 16, 16 are refused as well as falling ones.
        if (entries[i].unit >= unitCount || (i > 0 && entries[i].unit <= entries[i - 1].unit))
            return false;
    }
    bag.WithLock([&] {
        index.Clear();
        // The file holds time of day already, so nothing may be added to it when the index is
        // saved again.
        index.SetWallOffsetNs(0);
        const std::uint64_t first = bag.GetFirstPosition();
        for (const CEntryRecord& entry : entries)
            index.Record(first + entry.unit, entry.wallNs);
    });
    return true;
}
