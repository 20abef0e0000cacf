// The port list on this machine's real devices. Every open() of the program is watched while
// it enumerates: no tty may be opened, and a HID device only for queries.
#include "portlib/CPortList.h"

#include "platform/devices/CUdevDeviceSource.h"
#include "platform/settings/CSettingsStore.h"
#include "tests/support/CTempDir.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

namespace {

struct COpen {
    std::string path;
    int flags;
};

std::atomic<bool> s_watching = false;
std::mutex s_opensMutex;
std::vector<COpen> s_opens;

void Note(const char* path, int flags)
{
    if (s_watching && path && std::strncmp(path, "/dev/", 5) == 0) {
        std::lock_guard lock(s_opensMutex);
        s_opens.push_back({path, flags});
    }
}

template <typename F>
F Next(const char* name)
{
    static_assert(sizeof(F) == sizeof(void*));
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t ModeArgument(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

// The C library's open family, seen first by this program (the fortified forms too).
extern "C" {

#define KOB3_WATCHED_OPEN(name)                                                               \
    int name(const char* path, int flags, ...)                                                \
    {                                                                                         \
        va_list args;                                                                         \
        va_start(args, flags);                                                                \
        const mode_t mode = ModeArgument(flags, args);                                        \
        va_end(args);                                                                         \
        Note(path, flags);                                                                    \
        static const auto next = Next<int (*)(const char*, int, ...)>(#name);                 \
        return next(path, flags, mode);                                                       \
    }
#define KOB3_WATCHED_OPENAT(name)                                                             \
    int name(int folder, const char* path, int flags, ...)                                    \
    {                                                                                         \
        va_list args;                                                                         \
        va_start(args, flags);                                                                \
        const mode_t mode = ModeArgument(flags, args);                                        \
        va_end(args);                                                                         \
        Note(path, flags);                                                                    \
        static const auto next = Next<int (*)(int, const char*, int, ...)>(#name);            \
        return next(folder, path, flags, mode);                                               \
    }
#define KOB3_WATCHED_OPEN_2(name)                                                             \
    int name(const char* path, int flags)                                                     \
    {                                                                                         \
        Note(path, flags);                                                                    \
        static const auto next = Next<int (*)(const char*, int)>(#name);                      \
        return next(path, flags);                                                             \
    }
#define KOB3_WATCHED_OPENAT_2(name)                                                           \
    int name(int folder, const char* path, int flags)                                         \
    {                                                                                         \
        Note(path, flags);                                                                    \
        static const auto next = Next<int (*)(int, const char*, int)>(#name);                 \
        return next(folder, path, flags);                                                     \
    }

KOB3_WATCHED_OPEN(open)
KOB3_WATCHED_OPEN(open64)
KOB3_WATCHED_OPENAT(openat)
KOB3_WATCHED_OPENAT(openat64)
KOB3_WATCHED_OPEN_2(__open_2)
KOB3_WATCHED_OPEN_2(__open64_2)
KOB3_WATCHED_OPENAT_2(__openat_2)
KOB3_WATCHED_OPENAT_2(__openat64_2)

} // extern "C"

namespace {

class CWatchedOpens {
public:
    CWatchedOpens()
    {
        std::lock_guard lock(s_opensMutex);
        s_opens.clear();
        s_watching = true;
    }
    ~CWatchedOpens() { s_watching = false; }

    std::vector<COpen> Opens() const
    {
        std::lock_guard lock(s_opensMutex);
        return s_opens;
    }
};

} // namespace

TEST(PortListSystem, TheWatchSeesOpens)
{
    CWatchedOpens watch;
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(watch.Opens().size(), 1u);
    EXPECT_EQ(watch.Opens()[0].path, "/dev/null");
}

TEST(PortListSystem, ListsThisMachineWithoutOpeningAPort)
{
    CTempDir folder;
    CSettingsStore settings(folder.File("user.ini"));
    CUdevDeviceSource source;
    CPortList list(source, settings);
    std::vector<std::string> box;
    {
        CWatchedOpens watch;
        ASSERT_TRUE(list.Refresh());
        list.FillComboBox(box, true, PK_ALL, CStringHistory());
        for (const COpen& open : watch.Opens()) {
            SCOPED_TRACE(open.path);
            // The HID enumeration asks HID devices for their descriptions; nothing else.
            const bool query = (open.flags & O_ACCMODE) == O_RDONLY;
            EXPECT_TRUE(query && (open.path.starts_with("/dev/hidraw") ||
                                  open.path.starts_with("/dev/bus/usb/")));
        }
    }

    // Every tty with a UART or a device behind it, under its kernel name, and the loopback.
    std::size_t ttys = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/tty")) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        if (!std::filesystem::exists(entry.path() / "device", error))
            continue;
        std::string type;
        if (std::FILE* file = std::fopen((entry.path() / "type").c_str(), "r")) {
            char text[16] = {};
            if (std::fgets(text, sizeof text, file))
                type = text;
            std::fclose(file);
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(list.Contains(name), type != "0\n");
        ttys += type != "0\n";
        if (name == "ttyS0" && type != "0\n") {
            EXPECT_TRUE(list.SameEntry("COM1", "ttyS0"));
        }
    }
    EXPECT_GE(box.size(), ttys + 1);
    EXPECT_TRUE(list.IsPresent("Loopback"));
    for (const std::string& name : box) {
        SCOPED_TRACE(name);
        EXPECT_EQ(list.DisplayNameOf(name), name);
        EXPECT_FALSE(list.LinkOf(name).empty());
    }
}
