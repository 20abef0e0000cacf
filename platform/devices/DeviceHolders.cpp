// Holders of a device from /proc/<pid>/fd and /proc/locks; group membership from the group
// database against the process's groups.
#include "platform/devices/DeviceHolders.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace {

// Answers two questions about a device that cannot be opened: which processes hold it, and whether
// the user's group membership is not yet in effect for this process. Holders are gathered from
// open descriptors, matched by resolved path, and from kernel locks, matched by file system and
// inode, then merged by process id. The results are a snapshot, and entries that cannot be read
// are passed over without an error.
struct CDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using CDirPtr = std::unique_ptr<DIR, CDirCloser>;

// The first test rejects an empty text, for which all_of would be true.
bool IsNumber(const char* text)
{
    return *text &&
           std::all_of(text, text + std::strlen(text), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ReadLink(const std::string& link)
{
    char target[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure gives an empty string, which equals no node path.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Empty when the process ended after its id was collected; the holder is still listed, without a
// name.
std::string CommandOf(int pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string command;
    std::getline(comm, command);
    return command;
}

// Processes with a descriptor on the node.
void AddOpeners(const std::string& node, std::set<int>& pids)
{
    const CDirPtr proc(opendir("/proc"));
    if (!proc)
        return;
    while (const dirent* entry = readdir(proc.get())) {
        if (!IsNumber(entry->d_name))
            continue;
        const std::string fdFolder = std::string("/proc/") + entry->d_name + "/fd";
        const CDirPtr fds(opendir(fdFolder.c_str()));
        // Descriptors of other users' processes are usually readable only with privileges, so
        // without them such holders are missing from the result.
        if (!fds)
            continue;
        while (const dirent* fd = readdir(fds.get())) {
            // Compares text, so the node must be the resolved path: the kernel names the node that
            // was opened, not the link used to reach it.
            if (IsNumber(fd->d_name) && ReadLink(fdFolder + "/" + fd->d_name) == node) {
                pids.insert(std::atoi(entry->d_name));
                break;
            }
        }
    }
}

// Processes with a lock on the node: "1: FLOCK ADVISORY WRITE <pid> <maj>:<min>:<inode> ...",
// major and minor in hex.
void AddLockers(const struct stat& node, std::set<int>& pids)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        int pid = 0;
        if (!(fields >> number >> kind))
            continue;
        // A lock someone waits for is marked "->" and has one field more.
        if (kind == "->" && !(fields >> kind))
            continue;
        if (!(fields >> mode >> access >> pid >> file))
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // The numbers before the inode are hex and the inode is decimal: "00:1a:532" gives major
        // 0, minor 26 and inode 532.
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3)
            continue;
        // st_dev and not st_rdev, because a lock line names the file system that holds the node,
        // not the device the node stands for. The macros major and minor expand only before a
        // parenthesis, so the variables of the same name are left alone.
        if (major == major(node.st_dev) && minor == minor(node.st_dev) && inode == node.st_ino)
            pids.insert(pid);
    }
}

} // namespace

std::vector<CDeviceHolder> FindDeviceHolders(const std::string& path)
{
    struct stat node {};
    // Follows links such as those in /dev/serial/by-id down to the node. A path that does not
    // exist has no holders.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    const std::string canonical(resolved);
    std::free(resolved);
    if (stat(canonical.c_str(), &node) != 0)
        return {};

    // A set, so that a process which both opened and locked the node is listed once; the holders
    // come out in ascending order of id.
    std::set<int> pids;
    AddOpeners(canonical, pids);
    AddLockers(node, pids);
    std::vector<CDeviceHolder> holders;
    for (const int pid : pids)
        holders.push_back({pid, CommandOf(pid)});
    return holders;
}

// Names the device's group when the group database lists the user in it but this process does not
// have it, as after being added to a group without a new login. Empty in the other cases,
// including failed lookups.
std::string GroupPendingLogin(const std::string& path)
{
    struct stat node {};
    if (stat(path.c_str(), &node) != 0)
        return {};
    const passwd* user = getpwuid(geteuid());
    const group* owner = getgrgid(node.st_gid);
    if (!user || !owner || !owner->gr_mem)
        return {};
    const std::string userName = user->pw_name;
    const std::string groupName = owner->gr_name;
    bool listed = false;
    for (char** member = owner->gr_mem; *member; ++member)
        listed = listed || userName == *member;
    // The effective group is checked on its own because getgroups need not include it.
    if (!listed || getegid() == node.st_gid)
        return {};

    // A size of zero only asks for the number of groups, which then sizes the vector for the
    // second call.
    const int count = getgroups(0, nullptr);
    if (count < 0)
        return {};
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgroups(count, groups.data()) < 0)
        return {};
    const bool held = std::find(groups.begin(), groups.end(), node.st_gid) != groups.end();
    return held ? std::string() : groupName;
}
