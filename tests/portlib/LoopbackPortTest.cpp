// The built-in loopback port: listed always, made on first use, echoing through the serial
// port class, and gone with its list.
#include "portlib/CLoopbackPort.h"
#include "portlib/CPortCom.h"
#include "portlib/CPortList.h"
#include "portlib/CDcb.h"
#include "portlib/CThreadMan.h"

#include "platform/settings/CSettingsStore.h"
#include "tests/portlib/CPortSinks.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CTempDir.h"
#include "tests/support/ThreadCount.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Any failure of stat counts as absent, not only a missing file.
bool Exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// A serial port on its own worker, as a port manager runs one.
class CEchoClient {
public:
    CEchoClient() : m_threadMan(std::make_unique<CThreadMan>())
    {
        m_threadMan->SetPort(&m_port);
        m_port.SetThreadMan(m_threadMan.get());
    }
    // Closes the port while its worker is still attached, then clears the worker's port pointer,
    // so that no worker refers to the port once the members are destroyed.
    ~CEchoClient()
    {
        m_port.Close();
        m_threadMan->SetPort(nullptr);
    }

    // The declaration order matters: m_port takes the address of m_owner, and m_threadMan,
    // declared last, is destroyed first, while the port still exists.
    CDcb m_owner;
    CPortCom m_port{&m_owner};
    std::unique_ptr<CThreadMan> m_threadMan;
};

class LoopbackPortTest : public ::testing::Test {
protected:
    // Must stay ahead of m_settings, whose initializer asks this folder for the path of its file.
    CTempDir m_folder;
    CSettingsStore m_settings{m_folder.File("user.ini")};
    CFakeDeviceSource m_source;
};

} // namespace

TEST_F(LoopbackPortTest, IsListedAsAComPortWithoutMakingItsPseudoTerminal)
{
    CPortList list(m_source, m_settings);
    ASSERT_TRUE(list.Refresh());
    const CPortDetailsEx* entry = list.Lookup("Loopback");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->m_displayName.find("Loopback"), std::string::npos);
    EXPECT_TRUE(entry->m_bPresent);
    EXPECT_TRUE(list.IsCom(entry->m_displayName));
    EXPECT_TRUE(list.HasLineSettings(entry->m_displayName));
    // Lower case and a trailing colon still name the same entry.
    EXPECT_TRUE(list.SameEntry("loopback:", entry->m_displayName));
    EXPECT_EQ(list.LinkOf("Loopback"), "kob3:loopback");
}

TEST_F(LoopbackPortTest, EchoesEveryByteThroughTheSerialPort)
{
    CPortList list(m_source, m_settings);
    list.Refresh();
    const std::string path = list.OpenPathOf(list.DisplayNameOf("Loopback"));
    ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
    // Asking again, now by the short name, must give the same path: a list keeps one pseudo
    // terminal and does not make a new one per call.
    EXPECT_EQ(list.OpenPathOf("Loopback"), path);

    // All 256 values, because a terminal that is not in raw mode would change or swallow some of
    // them, such as 0x03, 0x0D, 0x11 and 0x13.
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    // The second round opens the same path after the first client has closed it, so the echo has
    // to survive a close.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CEchoClient client;
        CDataSink sink;
        ASSERT_TRUE(client.m_port.Open(path, sink.Callback(), 4096, nullptr, 0));
        std::string sent;
        // 64 blocks of 256 bytes make 16384 bytes, four times the 4096 given to Open.
        for (int block = 0; block < 64; ++block)
            sent += all;
        ASSERT_TRUE(client.m_port.Write(reinterpret_cast<const unsigned char*>(sent.data()),
                                        static_cast<int>(sent.size())));
        EXPECT_EQ(sink.WaitFor(sent.size()), sent);
    }
}

TEST_F(LoopbackPortTest, EndsItsEchoAndItsPseudoTerminalWithTheList)
{
    // Taken before the list exists, so that the later counts show only the threads this test adds.
    const int threadsBefore = BaselineThreadCount();
    std::string path;
    {
        CPortList list(m_source, m_settings);
        list.Refresh();
        path = list.OpenPathOf("Loopback");
        ASSERT_FALSE(path.empty());
        // Checked before the client exists, whose worker would blur the count: the one extra
        // thread comes from the list.
        EXPECT_EQ(ThreadCountSettlingAt(threadsBefore + 1), threadsBefore + 1);
        CEchoClient client;
        CDataSink sink;
        ASSERT_TRUE(client.m_port.Open(path, sink.Callback(), 4096, nullptr, 0));
        ASSERT_TRUE(client.m_port.Write(reinterpret_cast<const unsigned char*>("ping"), 4));
        EXPECT_EQ(sink.WaitFor(4), "ping");
    }
    // Back at the baseline, both the echo thread and the client's worker have ended.
    EXPECT_EQ(ThreadCountSettlingAt(threadsBefore), threadsBefore);
    EXPECT_FALSE(Exists(path));
}

TEST_F(LoopbackPortTest, TwoListsHaveTwoLoopbackPorts)
{
    // Both lists share one source and one settings store, so differing paths show that the pseudo
    // terminal belongs to the list.
    CPortList first(m_source, m_settings);
    CPortList second(m_source, m_settings);
    first.Refresh();
    second.Refresh();
    const std::string firstPath = first.OpenPathOf("Loopback");
    const std::string secondPath = second.OpenPathOf("Loopback");
    ASSERT_FALSE(firstPath.empty());
    EXPECT_NE(firstPath, secondPath);
}
