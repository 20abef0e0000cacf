// Network port names: what is accepted, what is refused, and how the settings' list becomes
// port-list entries named by the names themselves.
#include "platform/settings/CSettingsStore.h"
#include "portlib/CPortList.h"
#include "portlib/NetworkPortName.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(NetworkPortNameTest, ValidNamesGiveSchemeHostAndPort)
{
    struct CCase {
        const char* name;
        ENetworkScheme scheme;
        const char* host;
        std::uint16_t port;
    };
    // The cases cover schemes in mixed case, hosts that lose their brackets but keep a zone such
    // as %eth0, and both ends of the port range, 1 and 65535.
    const CCase cases[] = {
        {"tcp://lab-box:3001", ENetworkScheme::Tcp, "lab-box", 3001},
        {"TCP://10.0.0.7:1", ENetworkScheme::Tcp, "10.0.0.7", 1},
        {"rfc2217://[::1]:2217", ENetworkScheme::Rfc2217, "::1", 2217},
        {"rfc2217://[fe80::1%eth0]:65535", ENetworkScheme::Rfc2217, "fe80::1%eth0", 65535},
        {"Rfc2217://device.lab.example:7000", ENetworkScheme::Rfc2217, "device.lab.example", 7000},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<CNetworkPortName> parsed = ParseNetworkPortName(test.name);
        // Has to be an ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->scheme, test.scheme);
        EXPECT_EQ(parsed->host, test.host);
        EXPECT_EQ(parsed->port, test.port);
    }
}

TEST(NetworkPortNameTest, BrokenNamesAreRefused)
{
    // Ports past 16 bits must be refused, not cut down: 65536 would wrap to 0, but 99999999 would
    // wrap to 57599 and pass as a valid port. An IPv6 address without brackets is refused because
    // its last colon could belong to the address or to the port.
    for (const char* name :
         {"tcp://host", "tcp://host:", "tcp://host:0", "tcp://host:65536", "tcp://host:99999999",
          "tcp://host:12ab", "tcp://::1:2217", "tcp://fe80::1", "tcp://:80", "tcp://[]:80",
          "tcp://[::1]80", "tcp://[::1", "tcp://ho st:80", "tcp://host:80/path", "tcp://a\tb:1",
          "tcp://", "udp://host:80", "/dev/ttyS0"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ParseNetworkPortName(name));
    }
    // This check is looser than the parser: the same name without a port was refused above, yet it
    // still counts as a network name, unlike a device name.
    EXPECT_TRUE(IsNetworkPortName("tcp://host"));
    EXPECT_FALSE(IsNetworkPortName("ttyUSB0"));
}

TEST(NetworkPortNameTest, TheSettingsListNamesThePortsTheListShows)
{
    // Written by hand, as the README shows it.
    CTempDir folder;
    {
        // The inner scope closes the stream, so the text is on disk before the settings store is
        // given the file.
        std::ofstream file(folder.File("user.ini"));
        file << "[NetworkPorts]\n"
             << "Ports=tcp://127.0.0.1:3001, rfc2217://[::1]:2217, tcp://broken, "
                "tcp://127.0.0.1:3001\n";
    }
    CSettingsStore settings(folder.File("user.ini"));
    CFakeDeviceSource source;
    CPortList list(source, settings);
    list.Refresh();

    std::vector<std::string> box;
    list.FillComboBox(box, true, PK_NETWORK);
    EXPECT_EQ(box, (std::vector<std::string>{"tcp://127.0.0.1:3001", "rfc2217://[::1]:2217"}));
    // A name typed with an upper-case scheme finds the entry and comes back in the spelling of the
    // settings.
    EXPECT_EQ(list.DisplayNameOf("TCP://127.0.0.1:3001"), "tcp://127.0.0.1:3001");
    EXPECT_EQ(list.LinkOf("rfc2217://[::1]:2217"), "rfc2217://[::1]:2217");
    // Raw bytes have no line parameters; the serial port of a device server has.
    EXPECT_FALSE(list.HasLineSettings("tcp://127.0.0.1:3001"));
    EXPECT_TRUE(list.HasLineSettings("rfc2217://[::1]:2217"));
    EXPECT_FALSE(list.IsCom("tcp://127.0.0.1:3001"));

    // Names added at run time pass the same port check, so port 0 is refused, and an accepted name
    // is in the list without another Refresh.
    EXPECT_TRUE(list.AddNetworkPort("tcp://typed:9"));
    EXPECT_FALSE(list.AddNetworkPort("tcp://typed:0"));
    EXPECT_TRUE(list.Contains("tcp://typed:9"));
}

} // namespace
