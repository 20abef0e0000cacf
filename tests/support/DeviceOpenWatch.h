#pragma once
// Proof that code leaves the machine's devices alone: while a CDeviceOpenWatch lives, every
// call of the open() family that names a path under /dev is recorded with its flags. Linked
// only into the programs that ask for it: it puts its own open() in front of the C library's.

#include <string>
#include <vector>

struct CDeviceOpen {
    std::string path;
    int flags = 0;
};

class CDeviceOpenWatch {
public:
    CDeviceOpenWatch();
    ~CDeviceOpenWatch();

    CDeviceOpenWatch(const CDeviceOpenWatch&) = delete;
    CDeviceOpenWatch& operator=(const CDeviceOpenWatch&) = delete;

    std::vector<CDeviceOpen> Opens() const;
};
