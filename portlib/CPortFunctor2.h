#pragma once
// The two callbacks through which received data and line events leave a port's reader
// thread. The creator owns a callback and deletes it through its own type; a port never does.

#include <cstdint>

template <typename R, typename A1, typename A2>
class CPortFunctor2 {
public:
    virtual R operator()(A1 first, A2 second) = 0;

protected:
    CPortFunctor2() = default;
    CPortFunctor2(const CPortFunctor2&) = default;
    CPortFunctor2& operator=(const CPortFunctor2&) = default;
    ~CPortFunctor2() = default;
};

// Received bytes and their count (at least 1); the bytes are valid only during the call.
using CPortDataCallback = CPortFunctor2<bool, const unsigned char*, unsigned int>;
// An event word (PortEvents.h) and an error code (0, or the errno of a failed reader).
using CPortEventCallback = CPortFunctor2<bool, std::uint32_t, std::uint32_t>;
