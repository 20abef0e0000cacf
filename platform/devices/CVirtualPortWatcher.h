#pragma once
// The inotify side of the hot-plug monitor: nodes and links of virtual ports that appear and
// vanish in /dev and in the folders of the configured (or explicitly watched) paths, as
// socat's link= makes them.
//
// Reported are the paths that match a pattern and name a tty character device, and the
// entries of /dev itself that are ttys without a kernel device behind them (udev reports the
// others). A removal is reported for a path only after it was reported (or found at the
// start) as present; an entry moved over a present one (a link retargeted with rename) is a
// removal and an arrival. Folders that do not exist when they are watched are not watched.

#include "platform/devices/CDeviceChange.h"
#include "platform/sys/CUniqueFd.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CVirtualPortWatcher {
public:
    CVirtualPortWatcher() = default;
    CVirtualPortWatcher(const CVirtualPortWatcher&) = delete;
    CVirtualPortWatcher& operator=(const CVirtualPortWatcher&) = delete;

    // Starts watching /dev and the folders of the patterns and notes what is present now.
    // False when inotify is not available (LastError()).
    bool Open(const std::vector<std::string>& patterns);
    int Fd() const { return m_fd.Get(); }
    int LastError() const { return m_lastError; }

    // Watches one more path (a port the user typed) or pattern; any thread.
    void Watch(const std::string& path);

    // Reads what inotify queued and appends the changes it means.
    void ReadChanges(std::vector<CDeviceChange>& changes);

private:
    void AddFolder(const std::string& folder);
    void AddFoldersOf(const std::string& pattern);
    bool IsReported(const std::string& folder, const std::string& path) const;
    // Compares what the watched folders hold with what was reported; used at the start and
    // when inotify lost events or a folder.
    void Rescan(std::vector<CDeviceChange>* changes);
    void Appeared(const std::string& path, std::vector<CDeviceChange>& changes);
    void Vanished(const std::string& path, std::vector<CDeviceChange>& changes);

    CUniqueFd m_fd;
    int m_lastError = 0;
    std::mutex m_mutex;
    std::map<int, std::string> m_folders; // watch descriptor to folder
    std::vector<std::string> m_patterns;
    std::set<std::string> m_present;
};
