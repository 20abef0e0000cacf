#pragma once
// A device arrival or removal as the port managers take it: what happened, and the device
// path (a record's devicePath, or a virtual port's path).

#include <string>

enum class EDeviceChange { Arrived, RemovalPending, RemovalComplete };

struct CDeviceChange {
    EDeviceChange change = EDeviceChange::Arrived;
    std::string devicePath;
};
