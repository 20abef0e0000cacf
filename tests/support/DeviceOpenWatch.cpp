// The open() family in front of the C library's (the fortified forms too), behind
// CDeviceOpenWatch.
#include "tests/support/DeviceOpenWatch.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>

namespace {

// Read without the lock on each interposed open, so an unwatched call costs little more than one
// atomic load. It is false before any dynamic initialisation runs, so opens during program start
// leave Note before s_opens is touched.
std::atomic<bool> s_watching = false;
std::mutex s_opensMutex;
// One list for the whole process, shared by all watches. Any thread may open a file, so it is only
// touched under s_opensMutex.
std::vector<CDeviceOpen> s_opens;

// Compares the path text as the caller passed it: "/dev/null" is recorded, "/dev" and "/devices/x"
// are not. The null test has to come before strncmp. The record holds a copy of the path, so the
// caller's buffer need not outlive the call.
void Note(const char* path, int flags)
{
    if (s_watching && path && std::strncmp(path, "/dev/", 5) == 0) {
        std::lock_guard lock(s_opensMutex);
        s_opens.push_back({path, flags});
    }
}

// RTLD_NEXT searches the objects loaded after the one holding this code, so it skips the
// definitions below; calling the same name directly would recurse. dlsym returns an object
// pointer, hence the check that a function pointer has the same size.
template <typename F>
F Next(const char* name)
{
    static_assert(sizeof(F) == sizeof(void*));
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// When none of these flag bits is set, the caller may have passed no further argument, so the list
// is left unread and 0 is handed on.
mode_t ModeArgument(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

// The list outlives its watch, so it is emptied before recording starts. A second watch made while
// another lives also clears what the first has collected.
CDeviceOpenWatch::CDeviceOpenWatch()
{
    std::lock_guard lock(s_opensMutex);
    s_opens.clear();
    s_watching = true;
}

CDeviceOpenWatch::~CDeviceOpenWatch()
{
    // Stops recording for the whole process but leaves the list as it is; the next constructor
    // clears it.
    s_watching = false;
}

std::vector<CDeviceOpen> CDeviceOpenWatch::Opens() const
{
    std::lock_guard lock(s_opensMutex);
    return s_opens;
}

// Each form notes the path and hands the call on to the next definition (the C library's).
#define KOB3_WATCHED_OPEN(name)                                                                    \
    int name(const char* path, int flags, ...)                                                     \
    {                                                                                              \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = ModeArgument(flags, args);                                             \
        va_end(args);                                                                              \
        Note(path, flags);                                                                         \
        static const auto next = Next<int (*)(const char*, int, ...)>(#name);                      \
        return next(path, flags, mode);                                                            \
    }
// As in the form above, Note runs before the call, so an open that fails is recorded too. The
// static local looks up the next definition once, on first use, and the language makes that
// initialisation thread-safe.
#define KOB3_WATCHED_OPENAT(name)                                                                  \
    int name(int folder, const char* path, int flags, ...)                                         \
    {                                                                                              \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = ModeArgument(flags, args);                                             \
        va_end(args);                                                                              \
        Note(path, flags);                                                                         \
        static const auto next = Next<int (*)(int, const char*, int, ...)>(#name);                 \
        return next(folder, path, flags, mode);                                                    \
    }
// The fortified entry points take no mode, so there is no variable argument list to read.
#define KOB3_WATCHED_OPEN_2(name)                                                                  \
    int name(const char* path, int flags)                                                          \
    {                                                                                              \
        Note(path, flags);                                                                         \
        static const auto next = Next<int (*)(const char*, int)>(#name);                           \
        return next(path, flags);                                                                  \
    }
#define KOB3_WATCHED_OPENAT_2(name)                                                                \
    int name(int folder, const char* path, int flags)                                              \
    {                                                                                              \
        Note(path, flags);                                                                         \
        static const auto next = Next<int (*)(int, const char*, int)>(#name);                      \
        return next(folder, path, flags);                                                          \
    }

extern "C" {

// C linkage keeps the plain symbol names, which is what lets these definitions take the place of
// the C library's.
KOB3_WATCHED_OPEN(open)
KOB3_WATCHED_OPEN(open64)
KOB3_WATCHED_OPENAT(openat)
KOB3_WATCHED_OPENAT(openat64)
KOB3_WATCHED_OPEN_2(__open_2)
KOB3_WATCHED_OPEN_2(__open64_2)
KOB3_WATCHED_OPENAT_2(__openat_2)
KOB3_WATCHED_OPENAT_2(__openat64_2)

} // extern "C"
