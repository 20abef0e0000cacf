// Virtual ports: the settings entry, the glob expansion and the tty check by device numbers.
#include "platform/devices/VirtualPorts.h"
#include "platform/devices/TtyNodes.h"

#include "platform/settings/CSettingsStore.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Feeds a driver list in the format of /proc/tty/drivers to the parser, then checks real nodes
// against the running kernel, with a pseudo terminal as the port that is always at hand. Symlinks
// in a temporary folder stand for the names a user would configure. From there the tests follow
// the way of a setting: a path is inspected, becomes a record, is found by a pattern, and the
// patterns are read from an ini file.
constexpr const char* kProcTtyDrivers =
    "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
    "/dev/console         /dev/console    5       1 system:console\n"
    "/dev/ptmx            /dev/ptmx       5       2 system\n"
    "/dev/vc/0            /dev/vc/0       4       0 system:vtmaster\n"
    "usbserial            /dev/ttyUSB   188 0-511 serial\n"
    "serial               /dev/ttyS       4      64 serial\n"
    "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
    "broken line\n"
    "bad                  /dev/bad      x1 0 serial\n"
    "unknown              /dev/tty        4 1-63 console\n";

} // namespace

TEST(VirtualPorts, ParsesTheKernelsTtyDriverList)
{
    const std::vector<CTtyDriverRange> drivers = ParseTtyDrivers(kProcTtyDrivers);
    // Ten lines go in. "broken line" has too few columns and "x1" is no major number, so both are
    // skipped without ending the parse, and the entries after them are still read.
    ASSERT_EQ(drivers.size(), 8u);
    EXPECT_EQ(drivers[3].name, "/dev/vc/0");
    EXPECT_EQ(drivers[4].name, "usbserial");
    EXPECT_EQ(drivers[4].major, 188u);
    // The column "0-511" gives a first and a last minor. A single number, like the 64 of the
    // serial driver, fills both ends of the range.
    EXPECT_EQ(drivers[4].firstMinor, 0u);
    EXPECT_EQ(drivers[4].lastMinor, 511u);
    EXPECT_EQ(drivers[5].firstMinor, 64u);
    EXPECT_EQ(drivers[5].lastMinor, 64u);
    EXPECT_EQ(drivers[6].type, "pty:slave");
    EXPECT_EQ(drivers[7].type, "console");
}

TEST(VirtualPorts, TellsTtysByTheirDeviceNumbers)
{
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    CTempDir folder;
    const std::string link = folder.File("ttyV0");
    // The link's own name says nothing about a pty, so recognising it requires following it to the
    // device numbers.
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), link.c_str()), 0);
    std::ofstream(folder.File("plain")) << "x";
    // The target is never created, so following this link fails.
    ASSERT_EQ(::symlink(folder.File("missing").c_str(), folder.File("dangling").c_str()), 0);

    // The node and the link to it have to give the same answer.
    for (const std::string& path : {pty.SlavePath(), link}) {
        SCOPED_TRACE(path);
        const std::optional<CTtyNodeInfo> node = InspectTtyNode(path);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->driver, "pty_slave");
        // A pty has a driver but no hardware device, which sets it apart from a real serial port.
        EXPECT_FALSE(node->hasKernelDevice);
    }
    // Character devices that are no ports, and things that are no devices. Only stat()ed.
    const std::vector<std::string> notPorts = {"/dev/null",          "/dev/tty",
                                               "/dev/ptmx",          "/dev/console",
                                               folder.File("plain"), folder.File("dangling"),
                                               folder.Path(),        "/nonexistent/ttyX"};
    for (const std::string& path : notPorts) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(InspectTtyNode(path));
    }
}

TEST(VirtualPorts, MakesARecordForATypedTtyPath)
{
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    const std::optional<CDeviceRecord> record = VirtualPortRecord(pty.SlavePath());
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isVirtual);
    EXPECT_EQ(record->kind, EDeviceKind::SerialTty);
    EXPECT_EQ(record->devicePath, pty.SlavePath());
    EXPECT_EQ(record->nodePath, pty.SlavePath());
    // A virtual port shows its full path as the port name, where a hardware record shows the
    // kernel name.
    EXPECT_EQ(record->portName, pty.SlavePath());
    EXPECT_EQ(record->description, "Virtual port");
    EXPECT_EQ(record->friendlyName, "Virtual port (" + pty.SlavePath() + ")");

    // Dropping the first character removes the leading slash, so "/dev/pts/3" would become
    // "dev/pts/3". Only absolute paths are accepted.
    const std::string relative = pty.SlavePath().substr(1);
    // The last entry is a valid path with a line feed added, which is refused.
    const std::vector<std::string> notPorts = {"/dev/null", relative, "", pty.SlavePath() + "\n"};
    for (const std::string& path : notPorts) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(VirtualPortRecord(path));
    }
}

TEST(VirtualPorts, ExpandsThePatternsToTtysOnly)
{
    CPtyPair first;
    CPtyPair second;
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    CTempDir folder;
    // Created before ttyV0, so the expected order below is not simply the order of creation.
    ASSERT_EQ(::symlink(second.SlavePath().c_str(), folder.File("ttyV1").c_str()), 0);
    ASSERT_EQ(::symlink(first.SlavePath().c_str(), folder.File("ttyV0").c_str()), 0);
    ASSERT_EQ(::symlink(first.SlavePath().c_str(), folder.File("with blank").c_str()), 0);
    // Matches the first pattern but is a regular file, so it has to be filtered out after the
    // expansion.
    std::ofstream(folder.File("ttyV2")) << "not a tty";

    std::vector<CDeviceRecord> records;
    // The second entry names a port that the first has already found and must not list it again.
    // The last matches nothing and adds nothing.
    EnumerateVirtualPorts({folder.File("ttyV*"), folder.File("ttyV0"), folder.File("with blank"),
                           folder.File("none*")},
                          records);
    // ttyV0, ttyV1 and "with blank" remain. The records follow the order of the patterns, sorted
    // by name within one pattern.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].devicePath, folder.File("ttyV0"));
    EXPECT_EQ(records[1].devicePath, folder.File("ttyV1"));
    EXPECT_EQ(records[2].devicePath, folder.File("with blank"));
    // The kernel name is the last part of the path, blanks included.
    EXPECT_EQ(records[2].kernelName, "with blank");
}

TEST(VirtualPorts, ReadsThePatternsFromTheSettings)
{
    CTempDir folder;
    const std::string file = folder.File("Kob3.ini");
    std::ofstream(file) << "[VirtualPorts]\nPaths=/tmp/vports/*, relative/ttyV1, /dev/ttyV0\n";
    CSettingsStore settings(file);
    // The relative entry is dropped, and the blanks after the commas do not become part of the
    // paths.
    EXPECT_EQ(ConfiguredVirtualPorts(settings),
              (std::vector<std::string>{"/tmp/vports/*", "/dev/ttyV0"}));

    // A pattern with a blank and brackets has to survive being written and read back as one entry.
    ASSERT_TRUE(
        settings.WriteStringList(kVirtualPortsSection, kVirtualPortsEntry, {"/tmp/a b/ttyV[0-3]"}));
    EXPECT_EQ(ConfiguredVirtualPorts(settings), (std::vector<std::string>{"/tmp/a b/ttyV[0-3]"}));
    // The file does not exist, which counts as no configured ports and not as an error.
    CSettingsStore empty(folder.File("Empty.ini"));
    EXPECT_TRUE(ConfiguredVirtualPorts(empty).empty());
}
