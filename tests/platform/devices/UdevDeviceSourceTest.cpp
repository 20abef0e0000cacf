// The real libudev enumeration and monitor on this machine. Every open() of the program is
// watched while they run: none may name a node under /dev.
#include "platform/devices/CDeviceMonitor.h"
#include "platform/devices/CUdevDeviceSource.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

namespace {

std::atomic<bool> s_watchingOpens = false;
std::mutex s_opensMutex;
std::vector<std::string> s_deviceOpens;

void NoteOpen(const char* path)
{
    if (s_watchingOpens && path && std::strncmp(path, "/dev/", 5) == 0) {
        std::lock_guard lock(s_opensMutex);
        s_deviceOpens.push_back(path);
    }
}

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

class CWatchedOpens {
public:
    CWatchedOpens()
    {
        std::lock_guard lock(s_opensMutex);
        s_deviceOpens.clear();
        s_watchingOpens = true;
    }
    ~CWatchedOpens() { s_watchingOpens = false; }

    std::vector<std::string> DeviceOpens() const
    {
        std::lock_guard lock(s_opensMutex);
        return s_deviceOpens;
    }
};

} // namespace

// The program's own open() family, in front of the C library's (also the fortified forms).
extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    NoteOpen(path);
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    NoteOpen(path);
    static const auto next = Next<int (*)(const char*, int, ...)>("open64");
    return next(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    NoteOpen(path);
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    return next(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    NoteOpen(path);
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
    return next(folder, path, flags, mode);
}

int __open_2(const char* path, int flags)
{
    NoteOpen(path);
    static const auto next = Next<int (*)(const char*, int)>("__open_2");
    return next(path, flags);
}

int __open64_2(const char* path, int flags)
{
    NoteOpen(path);
    static const auto next = Next<int (*)(const char*, int)>("__open64_2");
    return next(path, flags);
}

int __openat_2(int folder, const char* path, int flags)
{
    NoteOpen(path);
    static const auto next = Next<int (*)(int, const char*, int)>("__openat_2");
    return next(folder, path, flags);
}

int __openat64_2(int folder, const char* path, int flags)
{
    NoteOpen(path);
    static const auto next = Next<int (*)(int, const char*, int)>("__openat64_2");
    return next(folder, path, flags);
}

} // extern "C"

TEST(UdevDeviceSource, TheOpenWatchSeesOpens)
{
    CWatchedOpens watch;
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(watch.DeviceOpens(), std::vector<std::string>{"/dev/null"});
}

TEST(UdevDeviceSource, EnumeratesThisMachineWithoutOpeningDevices)
{
    CUdevDeviceSource source;
    std::vector<CDeviceRecord> records;
    {
        CWatchedOpens watch;
        ASSERT_TRUE(source.Enumerate(records)) << std::strerror(source.LastError());
        EXPECT_EQ(source.ResolveNode("/dev/ttyS0"), "/dev/ttyS0");
        EXPECT_TRUE(watch.DeviceOpens().empty()) << watch.DeviceOpens().front();
    }

    // Every tty with a device behind it is listed, and nothing else of the ttys.
    std::set<std::string> expectedTtys;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/tty"))
        if (std::filesystem::exists(entry.path() / "device"))
            expectedTtys.insert(entry.path().filename().string());
    std::set<std::string> listedTtys;
    for (const CDeviceRecord& record : records) {
        SCOPED_TRACE(record.sysPath);
        EXPECT_TRUE(record.nodePath.starts_with("/dev/"));
        EXPECT_FALSE(record.devicePath.empty());
        EXPECT_FALSE(record.description.empty());
        EXPECT_FALSE(record.isVirtual);
        if (record.kind == EDeviceKind::SerialTty) {
            EXPECT_FALSE(record.driver.empty());
            listedTtys.insert(record.kernelName);
        }
    }
    EXPECT_EQ(listedTtys, expectedTtys);
}

TEST(UdevDeviceSource, MonitorsThisMachineWithoutOpeningDevices)
{
    CUdevDeviceSource source;
    CWatchedOpens watch;
    {
        CDeviceMonitor monitor(source, {}, [](EDeviceChange, const std::string&) {});
        ASSERT_TRUE(monitor.Start()) << std::strerror(monitor.LastError());
        EXPECT_TRUE(monitor.HasInotify());
        if (!monitor.HasUevents())
            std::printf("note: no uevent socket here: %s\n", std::strerror(monitor.LastError()));
    }
    EXPECT_TRUE(watch.DeviceOpens().empty()) << watch.DeviceOpens().front();
}
