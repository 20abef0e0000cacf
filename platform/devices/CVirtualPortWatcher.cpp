// inotify on /dev and on the virtual ports' folders.
#include "platform/devices/CVirtualPortWatcher.h"

#include "platform/devices/TtyNodes.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fnmatch.h>
#include <glob.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Follows tty nodes and links through inotify and turns raw folder events into arrivals and
// removals. The set of present paths is the centre: an arrival is reported only when a path enters
// it and a removal only when it leaves, so repeated or unrelated events stay silent. Open must
// succeed first, as it creates the descriptor and fills the set without reporting; after that
// ReadChanges is called when the descriptor is readable. When events were lost or a watched folder
// went away, a full listing of the folders is compared with the set. One mutex guards folders,
// patterns and the set, so paths can be added while another thread reads.
constexpr const char* kDevFolder = "/dev";
// IN_ONLYDIR makes the watch fail on anything but a folder. The two SELF events tell that the
// folder itself went, after which its stored path is no longer valid.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// "/dev/ttyV0" gives "/dev" and "/x" gives "/". A path without a slash gives an empty string,
// which AddFoldersOf takes as nothing to watch.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The root is treated apart to avoid "//name": paths are compared as text with the patterns and
// the present set, so one entry must have one spelling.
std::string Join(const std::string& folder, const char* name)
{
    return folder == "/" ? folder + name : folder + "/" + name;
}

} // namespace

bool CVirtualPortWatcher::Open(const std::vector<std::string>& patterns)
{
    // IN_NONBLOCK is required, because ReadChanges reads until nothing is left and would otherwise
    // hang there with the mutex held.
    m_fd.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_fd) {
        m_lastError = errno;
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_patterns = patterns;
    AddFolder(kDevFolder);
    for (const std::string& pattern : m_patterns)
        AddFoldersOf(pattern);
    // Runs after the watches are set, so a later change to what it finds also brings an event.
    // Null means that what is found counts as present without being announced.
    Rescan(nullptr);
    return true;
}

void CVirtualPortWatcher::Watch(const std::string& path)
{
    if (!path.starts_with('/'))
        return;
    std::lock_guard lock(m_mutex);
    if (std::find(m_patterns.begin(), m_patterns.end(), path) == m_patterns.end())
        m_patterns.push_back(path);
    // Watched before the glob below, so that a match deleted right after it was found still brings
    // its removal event.
    AddFoldersOf(path);
    // What is there already is present, so that its removal is reported.
    glob_t matches{};
    if (::glob(path.c_str(), 0, nullptr, &matches) == 0)
        for (std::size_t i = 0; i < matches.gl_pathc; ++i) {
            const std::string match = matches.gl_pathv[i];
            if (IsReported(FolderOf(match), match))
                m_present.insert(match);
        }
    ::globfree(&matches);
}

void CVirtualPortWatcher::AddFolder(const std::string& folder)
{
    // inotify hands out the same descriptor for a folder watched twice.
    const int watch = ::inotify_add_watch(m_fd.Get(), folder.c_str(), kFolderEvents);
    // A folder that cannot be watched is left out, and Rescan then does not list it either.
    if (watch >= 0)
        m_folders[watch] = folder;
}

void CVirtualPortWatcher::AddFoldersOf(const std::string& pattern)
{
    const std::string folder = FolderOf(pattern);
    if (folder.empty())
        return;
    // Wildcards in the last part do not matter here: "/dev/ttyV*" simply watches "/dev". A
    // wildcard in the folder part is expanded once, so folders created later are not picked up.
    if (folder.find_first_of("*?[") == std::string::npos) {
        AddFolder(folder);
        return;
    }
    glob_t matches{};
    if (::glob(folder.c_str(), GLOB_ONLYDIR, nullptr, &matches) == 0)
        for (std::size_t i = 0; i < matches.gl_pathc; ++i)
            AddFolder(matches.gl_pathv[i]);
    ::globfree(&matches);
}

// A pattern match settles the answer, even for a tty with a kernel device. Without a match only
// entries of /dev count, and only those with no kernel device. The node is inspected on disk, so
// this cannot be asked about a path that is already gone.
bool CVirtualPortWatcher::IsReported(const std::string& folder, const std::string& path) const
{
    for (const std::string& pattern : m_patterns)
        // As glob(3) expands the patterns for the enumeration: "*" matches no "/" and no
        // leading dot.
        if (::fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME | FNM_PERIOD) == 0)
            return InspectTtyNode(path).has_value();
    if (folder != kDevFolder)
        return false;
    const std::optional<CTtyNodeInfo> node = InspectTtyNode(path);
    return node && !node->hasKernelDevice;
}

void CVirtualPortWatcher::Rescan(std::vector<CDeviceChange>* changes)
{
    std::set<std::string> present;
    std::set<std::string> folders;
    for (const auto& [watch, folder] : m_folders)
        folders.insert(folder);
    for (const std::string& folder : folders) {
        DIR* listing = ::opendir(folder.c_str());
        if (!listing)
            continue;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = Join(folder, entry->d_name);
            if (IsReported(folder, path))
                present.insert(path);
        }
        ::closedir(listing);
    }
    if (changes) {
        // A copy, because Vanished erases from m_present while the loop runs.
        const std::set<std::string> before = m_present;
        for (const std::string& path : before)
            if (!present.contains(path))
                Vanished(path, *changes);
        for (const std::string& path : present)
            Appeared(path, *changes);
    }
    // With changes given, the calls above have already brought m_present to this state; with null
    // this assignment is what fills it.
    m_present = std::move(present);
}

void CVirtualPortWatcher::Appeared(const std::string& path, std::vector<CDeviceChange>& changes)
{
    if (m_present.insert(path).second)
        changes.push_back({EDeviceChange::Arrived, path});
}

void CVirtualPortWatcher::Vanished(const std::string& path, std::vector<CDeviceChange>& changes)
{
    // A path that was never present is dropped silently, which lets ReadChanges pass in any
    // deleted name without checking it.
    if (m_present.erase(path) == 0)
        return;
    changes.push_back({EDeviceChange::RemovalPending, path});
    changes.push_back({EDeviceChange::RemovalComplete, path});
}

void CVirtualPortWatcher::ReadChanges(std::vector<CDeviceChange>& changes)
{
    // The alignment makes the cast to inotify_event valid. One event takes at most its header and
    // a 256-byte name, so 4096 bytes hold at least one.
    alignas(inotify_event) char buffer[4096];
    std::lock_guard lock(m_mutex);
    bool rescan = false;
    for (;;) {
        const ssize_t got = ::read(m_fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Moved on before the event is examined, so that each continue below goes to the next
            // one. len counts the padded name: a 16-byte header with len 16 puts the next event 32
            // bytes further.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED)) {
                // Events were lost, or a folder went: compare with what is there now.
                m_folders.erase(event->wd);
                rescan = true;
                continue;
            }
            if (event->mask & IN_MOVE_SELF) {
                // The paths under a moved folder are gone; IN_IGNORED follows.
                ::inotify_rm_watch(m_fd.Get(), event->wd);
                continue;
            }
            const auto folder = m_folders.find(event->wd);
            // Skips events still queued for a folder already forgotten, and events about the
            // folder itself, which carry no name.
            if (folder == m_folders.end() || event->len == 0)
                continue;
            const std::string path = Join(folder->second, event->name);
            if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                // An entry moved over a present one is another device under the same name.
                if (event->mask & IN_MOVED_TO)
                    Vanished(path, changes);
                if (IsReported(folder->second, path))
                    Appeared(path, changes);
            } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                // IsReported is not asked, since the node can no longer be inspected; m_present
                // knows whether it was reported.
                Vanished(path, changes);
            }
        }
    }
    // Done once, after the queue is empty, so the listing is newer than the events handled above.
    // Forgotten folders are no longer listed, and the paths below them come out as removals.
    if (rescan)
        Rescan(&changes);
}
