// Terminal log files: the header byte for byte, the tolerant header parse, whole 32-byte
// blocks, and every failure outcome.
#include "terminal/TermLogFile.h"

#include "platform/sys/CThread.h"
#include "terminal/CTermDataBag.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::string_literals;
using EReport = CTermLogResult::EReport;
using ECause = CTermLogResult::ECause;

// Binary mode keeps CR and LF as they are on disk. A file that cannot be opened reads as an empty
// string, so a missing file shows up as a failed comparison, not as an error.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the bytes are in
    // the file before the code under test opens it. The default open mode drops any older content.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<TermUnit> AllUnits(const CTermDataBag& bag)
{
    std::vector<TermUnit> units(bag.GetUnitCount());
    // The vector is cut to the number of units GetUnits reports as copied, so no zero units pad
    // the end.
    units.resize(bag.GetUnits(0, units.data(), static_cast<std::uint32_t>(units.size())));
    return units;
}

// n units encoded as a file holds them: data byte, then direction.
std::string Data(std::size_t n)
{
    // The data bytes run through 'A' to 'Z' and start again after 26 units, each followed by 0x01,
    // so Data(n) is 2n bytes long and never holds an LF. A search for the end of the header line
    // therefore cannot stop inside the data.
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i)
        bytes += {static_cast<char>('A' + i % 26), '\x01'};
    return bytes;
}

class TermLogFileTest : public testing::Test {
protected:
    // A path below a regular file: root is refused it too, unlike a folder without rights.
    std::string BelowAFile()
    {
        // Using a regular file as a folder makes the system answer ENOTDIR.
        WriteBytes(m_dir.File("plain"), "x");
        return m_dir.File("plain/x.kob");
    }

    std::string MakeFifo()
    {
        // Call this once per test: a second mkfifo on the same name fails with EEXIST. A test that
        // needs the path twice keeps the returned string.
        const std::string fifo = m_dir.File("fifo.kob");
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        return fifo;
    }

    // m_path is built from m_dir, so m_dir has to be declared first. Every test gets a new fixture
    // object, and with it an empty store.
    CTempDir m_dir;
    std::string m_path = m_dir.File("trace.kob");
    CTermDataBag m_bag;
};

TEST_F(TermLogFileTest, SavedFileIsHeaderThenUnitsLowByteFirst)
{
    // The low byte of a unit is the data and the high byte the direction: DIR_RX | 'O' is 0x014F
    // and is written as 4F 01, DIR_TX | 'A' is 0x0241 and is written as 41 02.
    const TermUnit units[] = {DIR_RX | 'O', DIR_RX | 'K', DIR_RX | '\r', DIR_RX | '\n',
                              DIR_TX | 'A', DIR_TX | 'T', DIR_TX | '\r'};
    m_bag.AddUnits(units, 7);
    ASSERT_TRUE(SaveTermLogFile(m_bag, m_path).Succeeded());
    // The header takes 32 bytes: 22 up to and including "Size=", eight decimal digits and CR LF.
    // With seven units of two bytes the whole file has 46.
    EXPECT_EQ(ReadBytes(m_path), ";KOB, Version=1, Size=00000007\r\n"
                                 "\x4F\x01\x4B\x01\x0D\x01\x0A\x01\x41\x02\x54\x02\x0D\x02"s);

    CTermDataBag loaded;
    // Without a unit already in the store, a load that appends would pass as well as one that
    // replaces.
    loaded.AddUnit('z');
    ASSERT_TRUE(LoadTermLogFile(loaded, m_path).Succeeded());
    EXPECT_EQ(AllUnits(loaded), AllUnits(m_bag)) << "the old content is replaced";
    EXPECT_EQ(loaded.GetLineCount(), 3u);
}

TEST_F(TermLogFileTest, EmptyStoreSavesTheHeaderAloneAndLoadsEmpty)
{
    ASSERT_TRUE(SaveTermLogFile(m_bag, m_path).Succeeded());
    EXPECT_EQ(ReadBytes(m_path), ";KOB, Version=1, Size=00000000\r\n");
    // Gives the load something to remove; on an empty store the final check would prove nothing.
    m_bag.AddUnit('x');
    ASSERT_TRUE(LoadTermLogFile(m_bag, m_path).Succeeded());
    EXPECT_EQ(m_bag.GetUnitCount(), 0u);
}

// Units read from a file are stored as they are, whatever their upper bits hold.
TEST_F(TermLogFileTest, ARoundTripKeepsEveryBitOfEveryUnit)
{
    // 40503 is odd, so the first 65536 products, cut to 16 bits, take every possible unit value
    // exactly once. The remaining 4464 repeat earlier values and carry the file beyond 65536
    // units.
    std::vector<TermUnit> units;
    for (std::uint32_t i = 0; i < 70000; ++i)
        units.push_back(static_cast<TermUnit>(i * 40503u));
    m_bag.AddUnits(units.data(), static_cast<std::uint32_t>(units.size()));
    // The reference is what the store holds, not the input vector, so anything the store drops
    // while adding is not blamed on the file.
    const std::vector<TermUnit> saved = AllUnits(m_bag);
    ASSERT_TRUE(SaveTermLogFile(m_bag, m_path).Succeeded());
    CTermDataBag loaded;
    ASSERT_TRUE(LoadTermLogFile(loaded, m_path).Succeeded());
    EXPECT_EQ(AllUnits(loaded), saved);
    EXPECT_EQ(loaded.GetLineCount(), m_bag.GetLineCount());
}

TEST(TermLogHeaderTest, ParseRules)
{
    // count is compared only where matched is true. dataOffset is compared in every case, because
    // the parser reports the end of the line even for a header it does not accept.
    struct Case {
        std::string text;
        bool matched;
        std::int64_t count;
        std::size_t dataOffset;
    };
    const std::size_t none = std::string_view::npos;
    // dataOffset is the index just after the first LF, wherever that stands: in the third case the
    // LF before "Size=" is byte 20, so the offset is 21 although the count 7 follows it. Counts
    // beyond 32 bits are clamped to the nearest limit. In the last two cases the LF is byte 54,
    // outside the 49 bytes, and byte 48, the last one inside. Texts with a zero byte need the s
    // suffix, as a plain literal would be cut there.
    const Case cases[] = {
        {";KOB, Version=1, Size=00001234\r\n", true, 1234, 32},
        {";KOB,Version=1,Size=12\n", true, 12, 23},
        {";KOB,  \t Version=1,\r\nSize=  7 \r\n", true, 7, 21},
        {";KOB, Version=1, Size=-5\r\n", true, -5, 26},
        {";KOB, Version=1, Size=+5\r\n", true, 5, 26},
        {";KOB, Version=1, Size=0012", true, 12, none},
        {";KOB, Version=1, Size=99999999999\r\n", true, 2147483647, 35},
        {";KOB, Version=1, Size=-99999999999\r\n", true, -2147483648, 36},
        {";KOB, Version=2, Size=00000001\r\n", false, 0, 32},
        {";kob, Version=1, Size=1\r\n", false, 0, 25},
        {" ;KOB, Version=1, Size=1\r\n", false, 0, 26},
        {";KOB, Version=1, Size=\r\n", false, 0, 24},
        {";KOB, Version=1, Size=x1\r\n", false, 0, 26},
        {";KOB, Version=1, Size", false, 0, none},
        {"", false, 0, none},
        // The text ends at a zero byte, and only the first 49 bytes are looked at.
        {";KOB, Version=1, Size=\0"
         "12\r\n"s,
         false, 0, none},
        {";KOB, Version=1, Size=12\0\r\n"s, true, 12, none},
        {";KOB, Version=1, Size=12" + std::string(30, ' ') + "\n", true, 12, none},
        {";KOB, Version=1, Size=12" + std::string(24, ' ') + "\n", true, 12, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const CTermLogHeader header = ParseTermLogHeader(c.text);
        EXPECT_EQ(header.matched, c.matched);
        if (c.matched) {
            EXPECT_EQ(header.count, c.count);
        }
        EXPECT_EQ(header.dataOffset, c.dataOffset);
    }
}

// How many units a file gives: whole 16-unit blocks until the announced count is reached.
TEST_F(TermLogFileTest, LoadTakesWholeBlocksUpToTheAnnouncedCount)
{
    struct Case {
        std::string header;
        std::string data;
        std::uint32_t units;
    };
    // The count is checked between blocks of 16 units: 10 announced with 30 present gives one
    // block, 16, and 17 announced with 40 present gives two, 32. A file that ends earlier gives
    // what it has, and an odd last byte is dropped. A header that does not match is no failure,
    // with or without an LF: the load succeeds with an empty store.
    const Case cases[] = {
        {";KOB, Version=1, Size=00000100\r\n", Data(40), 40},
        {";KOB, Version=1, Size=00000010\r\n", Data(30), 16},
        {";KOB, Version=1, Size=00000016\r\n", Data(30), 16},
        {";KOB, Version=1, Size=00000017\r\n", Data(40), 32},
        {";KOB, Version=1, Size=00000000\r\n", Data(30), 0},
        {";KOB, Version=1, Size=00000005\r\n", Data(5) + "Z", 5},
        {";KOB, Version=1, Size=00000003\r\n", "A", 0},
        {";KOB,Version=1,Size=12\n", Data(12), 12},
        {";KOB, Version=1, Size=99999999\r\n", Data(1000), 1000},
        {";KOB, Version=1, Size=2147483647\r\n", Data(20), 20},
        {";KOB, Version=2, Size=00000004\r\n", Data(4), 0},
        {"just some text\n", Data(4), 0},
        {"", "", 0},
        {"\x01\x02", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.header));
        WriteBytes(m_path, c.header + c.data);
        const CTermLogResult result = LoadTermLogFile(m_bag, m_path);
        EXPECT_TRUE(result.Succeeded());
        // The store is shared by all cases, so the expected count also shows that nothing from the
        // case before is left.
        ASSERT_EQ(m_bag.GetUnitCount(), c.units);
        if (c.units > 0) {
            TermUnit first = 0;
            m_bag.GetUnits(0, &first, 1);
            EXPECT_EQ(first, DIR_RX | 'A') << "data begins right after the first LF";
        }
    }
}

TEST_F(TermLogFileTest, AHeaderCountReservesOnlyWhatTheFileHolds)
{
    WriteBytes(m_path, ";KOB, Version=1, Size=99999999\r\n" + Data(1000));
    // Reset after the file is written, so that building its contents does not count towards the
    // load.
    ResetLargestAllocation();
    ASSERT_TRUE(LoadTermLogFile(m_bag, m_path).Succeeded());
    EXPECT_EQ(m_bag.GetUnitCount(), 1000u);
    // The announced 99999999 units would take nearly 200 MB, while the 1000 present need 2000
    // bytes. The limit of 1 MiB leaves room for ordinary buffers but not for trust in the header.
    EXPECT_LT(LargestAllocation(), 1u << 20);
}

// A save while the reader thread appends and trims writes one consistent snapshot: the header
// counts exactly the units that follow, and they are one unbroken run of what was appended.
TEST_F(TermLogFileTest, SavingWhileAppendingWritesOneSnapshot)
{
    std::atomic<bool> appending{true};
    CThread writer;
    ASSERT_TRUE(writer.Start([&] {
        // Unit k is k itself (mod 65536): a CR and an LF every 256 units, and any gap or mix
        // shows as a step other than one.
        std::vector<TermUnit> block(4096);
        // k lives outside the inner loop, so the run goes on from one AddUnits call to the next,
        // and it wraps to 0 after 16 blocks.
        for (TermUnit k = 0; appending.load();) {
            for (TermUnit& unit : block)
                unit = k++;
            m_bag.AddUnits(block.data(), static_cast<std::uint32_t>(block.size()));
        }
    }));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(SaveTermLogFile(m_bag, m_path).Succeeded());
        const std::string bytes = ReadBytes(m_path);
        // The parser looks no further than 49 bytes, so the rest of a large file need not be
        // passed.
        const CTermLogHeader header = ParseTermLogHeader(std::string_view(bytes).substr(0, 49));
        ASSERT_TRUE(header.matched);
        ASSERT_EQ(bytes.size(), 32 + 2 * static_cast<std::size_t>(header.count));
        CTermDataBag loaded;
        ASSERT_TRUE(LoadTermLogFile(loaded, m_path).Succeeded());
        const std::vector<TermUnit> units = AllUnits(loaded);
        ASSERT_EQ(units.size(), static_cast<std::size_t>(header.count));
        // Trimming may have removed the oldest units, so the first one can have any value and only
        // the step between neighbours is checked. Starting at 1 also covers a save made before the
        // first append.
        for (std::size_t i = 1; i < units.size(); ++i) {
            // The sum is computed as int, so 65535 + 1 gives 65536; the cast brings it back to 0,
            // the next unit of the run.
            if (units[i] != static_cast<TermUnit>(units[i - 1] + 1)) {
                ADD_FAILURE() << "unit " << i << " breaks the run";
                break;
            }
        }
    }
    // The flag must be cleared before Join, or the thread would never leave its loop. Join must
    // come before the locals it uses by reference go away.
    appending = false;
    writer.Join();
}

// Garbage, with and without a good start of a header: every load ends in one of the table's
// outcomes and never takes more units than the file holds.
TEST_F(TermLogFileTest, GarbageFilesLoadOrFailCleanly)
{
    // A fixed seed gives the same files in every run, so a failure can be repeated.
    std::mt19937 random(4711);
    const std::string starts[] = {"", ";KOB, Version=1, Size=", ";KOB,Version=1,Size=-",
                                  ";KOB, Version=1, Size=1"};
    for (int round = 0; round < 400; ++round) {
        std::string bytes = starts[round % 4];
        const std::size_t extra = random() % 120;
        // About one byte in four comes from the short list, which makes line ends and digits
        // frequent enough to reach the paths behind the header. The index runs to 13 and so
        // includes the literal's terminating zero.
        for (std::size_t i = 0; i < extra; ++i)
            bytes +=
                static_cast<char>(random() % 4 == 0 ? "\n\r 0123456789"[random() % 14] : random());
        SCOPED_TRACE(testing::PrintToString(bytes));
        WriteBytes(m_path, bytes);
        const CTermLogResult result = LoadTermLogFile(m_bag, m_path);
        EXPECT_NE(result.report, EReport::SaveFailed);
        EXPECT_TRUE(result.Succeeded() || result.cause == ECause::NegativeCount ||
                    result.cause == ECause::NoLineEnd);
        // Two bytes make a unit, so half the file size is an upper limit even with the header
        // counted in. The store is not cleared between rounds, so leftovers of a longer file could
        // break the limit too.
        EXPECT_LE(m_bag.GetUnitCount(), bytes.size() / 2);
    }
}

TEST_F(TermLogFileTest, LoadFailures)
{
    struct Case {
        std::string bytes;
        ECause cause;
    };
    // Both headers match, so it is the count or the missing LF that fails the load. The second
    // file has only 38 bytes, so its line end is truly absent and not merely beyond the 49 bytes.
    const Case cases[] = {
        {";KOB, Version=1, Size=-1\r\n" + Data(4), ECause::NegativeCount},
        {";KOB, Version=1, Size=00000004" + Data(4), ECause::NoLineEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        WriteBytes(m_path, c.bytes);
        // Puts a unit in the store so that the final count shows a failed load emptying it.
        m_bag.AddUnit('x');
        const CTermLogResult result = LoadTermLogFile(m_bag, m_path);
        EXPECT_EQ(result.report, EReport::OpenFailed);
        EXPECT_EQ(result.cause, c.cause);
        EXPECT_EQ(m_bag.GetUnitCount(), 0u);
    }
}

TEST_F(TermLogFileTest, PathsThatCannotBeRead)
{
    struct Case {
        std::string path;
        ECause cause;
        int error;
    };
    // The helpers run while the table is built, so the plain file and the FIFO exist before the
    // first load. A FIFO and a device are refused with EINVAL at the open stage; /proc/self/mem
    // gets past that and fails only when read, which is how ReadError is reached.
    const Case cases[] = {
        {m_dir.File("missing.kob"), ECause::CannotOpen, ENOENT},
        {m_dir.Path(), ECause::CannotOpen, EISDIR},
        {BelowAFile(), ECause::CannotOpen, ENOTDIR},
        {MakeFifo(), ECause::CannotOpen, EINVAL},
        {"/dev/zero", ECause::CannotOpen, EINVAL},
        // The kernel refuses to read this process's memory at address 0.
        {"/proc/self/mem", ECause::ReadError, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_bag.AddUnit('x');
        const CTermLogResult result = LoadTermLogFile(m_bag, c.path);
        EXPECT_EQ(result.report, EReport::OpenFailed);
        EXPECT_EQ(result.cause, c.cause);
        EXPECT_EQ(result.error, c.error);
    }
    // Checked after the loop, so it speaks for the last case, the read error.
    EXPECT_EQ(m_bag.GetUnitCount(), 0u) << "a failed read leaves the store empty";
}

TEST_F(TermLogFileTest, SaveFailures)
{
    m_bag.AddUnit(DIR_TX | 'a');
    const std::string fifo = MakeFifo();
    // Opening a FIFO for writing waits for a reader: in a child, so that a hang ends.
    ASSERT_EQ(RunInChild([&] { return SaveTermLogFile(m_bag, fifo).Succeeded() ? 1 : 0; }), 0)
        << "saving onto a FIFO blocked or succeeded";
    struct Case {
        std::string path;
        ECause cause;
        int error;
    };
    // EINVAL for /dev/full shows that it is refused before any write, which would give ENOSPC.
    const Case cases[] = {
        {m_dir.Path(), ECause::CannotCreate, EISDIR},
        {BelowAFile(), ECause::CannotCreate, ENOTDIR},
        {m_dir.File("no/such/folder.kob"), ECause::CannotCreate, ENOENT},
        // What is not a regular file is neither written nor replaced.
        {fifo, ECause::CannotCreate, EINVAL},
        {"/dev/full", ECause::CannotCreate, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CTermLogResult result = SaveTermLogFile(m_bag, c.path);
        EXPECT_EQ(result.report, EReport::SaveFailed);
        EXPECT_EQ(result.cause, c.cause);
        EXPECT_EQ(result.error, c.error);
    }
    // A save that renamed a finished file over the path would have left a regular file here.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

// A disk that is full after 4 KB, made by a file size limit: the save fails part way and the
// file saved before is still there, whole, with no temporary file beside it.
TEST_F(TermLogFileTest, AFailedSaveKeepsThePreviousFile)
{
    // The temporary vector lives until the end of the statement, so data() stays valid during the
    // call.
    m_bag.AddUnits(std::vector<TermUnit>(100, DIR_RX | 'o').data(), 100);
    ASSERT_TRUE(SaveTermLogFile(m_bag, m_path).Succeeded());
    const std::string previous = ReadBytes(m_path);

    m_bag.AddUnits(std::vector<TermUnit>(10000, DIR_TX | 'n').data(), 10000);
    // The limit applies to the child alone, so this process can go on writing files. The store now
    // holds 10100 units, a file of 20232 bytes, well past 4096. Any cause other than WriteError
    // gives 0 and fails the comparison with EFBIG.
    const int error = RunInChild(
        [&] {
            const CTermLogResult result = SaveTermLogFile(m_bag, m_path);
            return result.cause == ECause::WriteError ? result.error : 0;
        },
        {.fileSizeBytes = 4096});
    EXPECT_EQ(error, EFBIG);
    // Compared inside EXPECT_TRUE so that a failure prints the size and not two whole files.
    EXPECT_TRUE(ReadBytes(m_path) == previous) << "now " << ReadBytes(m_path).size() << " bytes";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"trace.kob"});
}

TEST_F(TermLogFileTest, SaveReplacesAnOlderLongerFile)
{
    // If the old file were overwritten in place without being cut, 1000 bytes would remain instead
    // of the 32 of an empty store's header.
    WriteBytes(m_path, std::string(1000, 'q'));
    ASSERT_TRUE(SaveTermLogFile(m_bag, m_path).Succeeded());
    EXPECT_EQ(ReadBytes(m_path).size(), 32u);
}

TEST(TermLogExtensionTest, NamesWithoutExtensionGetKob)
{
    // Any extension is kept, not just .kob. The last case shows that a dot in a folder name does
    // not count as one.
    const std::pair<const char*, const char*> cases[] = {
        {"trace", "trace.kob"},
        {"trace.txt", "trace.txt"},
        {"trace.kob", "trace.kob"},
        {"/tmp/logs.d/trace", "/tmp/logs.d/trace.kob"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WithTermLogExtension(name), expected);
    }
}

} // namespace
