#pragma once
// The companion of a terminal log file that keeps the arrival times of its data: beside
// "name.kob" the file "name.kobt" (beside "name.txt" "name.txt.kobt"). The log file itself keeps
// its format; a log without a companion, or with one that does not match it, loads without times.
//
// Layout, all numbers little-endian:
//   offset  size  field
//        0     4  magic "KOBT"
//        4     2  version, 1
//        6     2  header size in bytes, 32 (entries start there)
//        8     4  unit count of the log file the times belong to
//       12     4  entry count
//       16     8  FNV-1a 64 hash of the log's units, each as its two file bytes, low first
//       24     8  reserved, 0
//       32  12*n  entries: unit index (4, the first unit of a recorded block, rising) and
//                 the block's time of day (8, signed nanoseconds since 1970-01-01 UTC)
// A companion whose magic, version, sizes, count or hash differ from what the log holds, or
// whose entries do not rise within the units, is ignored.

#include <cstdint>
#include <string>
#include <string_view>

class CTermDataBag;
class CTimeIndex;

inline constexpr std::string_view kTimeStampExtension = ".kobt";

// The companion's path for a log file's path: "x.kob" gives "x.kobt", other names get ".kobt"
// added.
std::string TimeStampPathFor(const std::string& logPath);

// Writes the times of the units the store holds now; false with errno in error when the file
// could not be written (the log itself is saved apart). Nothing is written for a store without
// times, and an old companion is then removed, so it cannot be taken for the new log's.
bool SaveTimeStampFile(const CTermDataBag& bag, const CTimeIndex& index, const std::string& path,
                       int& error);
// Fills index from the companion when it matches what bag holds; otherwise empties index.
// True when times were taken.
bool LoadTimeStampFile(const CTermDataBag& bag, CTimeIndex& index, const std::string& path);
