#pragma once
// Why a device could not be opened, as far as the system tells: which programs hold it (open
// descriptors and file locks in /proc), and whether the user was added to the device's group
// after this session started.

#include <string>
#include <vector>

struct CDeviceHolder {
    int pid = 0;
    // The process's command name (/proc/<pid>/comm).
    std::string command;
};

// The processes that have the device node open or hold a lock on it, in process-id order;
// empty when /proc gives no answer.
std::vector<CDeviceHolder> FindDeviceHolders(const std::string& path);

// The name of the group that owns the device node when the user is listed in that group but
// this process does not have it (the user has not logged in again since); empty otherwise.
std::string GroupPendingLogin(const std::string& path);
