// Who holds a device: a second process with the node open and locked is found through /proc;
// a node nobody holds and a path that does not exist give nobody.
#include "platform/devices/DeviceHolders.h"
#include "tests/support/CHoldingProcess.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

bool Holds(const std::vector<CDeviceHolder>& holders, int pid, std::string* command = nullptr)
{
    const auto found = std::find_if(holders.begin(), holders.end(),
                                    [&](const CDeviceHolder& holder) { return holder.pid == pid; });
    if (found != holders.end() && command)
        *command = found->command;
    return found != holders.end();
}

TEST(DeviceHoldersTest, FindsTheProcessThatHoldsAPseudoTerminal)
{
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    CHoldingProcess holder(pty.SlavePath());
    ASSERT_TRUE(holder.IsHolding());

    const std::vector<CDeviceHolder> holders = FindDeviceHolders(pty.SlavePath());
    std::string command;
    EXPECT_TRUE(Holds(holders, holder.Pid(), &command));
    std::ifstream comm("/proc/self/comm");
    std::string own;
    std::getline(comm, own);
    // The child is a fork of this program and carries its name.
    EXPECT_EQ(command, own);
    // This program holds the slave open too (the pair keeps it).
    EXPECT_TRUE(Holds(holders, ::getpid()));
    EXPECT_TRUE(std::is_sorted(holders.begin(), holders.end(),
                               [](const auto& a, const auto& b) { return a.pid < b.pid; }));
}

TEST(DeviceHoldersTest, NobodyHoldsAnUnopenedFileOrAMissingPath)
{
    CTempDir folder;
    std::ofstream(folder.File("node")) << "x";
    EXPECT_TRUE(FindDeviceHolders(folder.File("node")).empty());
    EXPECT_TRUE(FindDeviceHolders(folder.File("missing")).empty());
    EXPECT_TRUE(GroupPendingLogin(folder.File("missing")).empty());
}

} // namespace
