#pragma once
// Where a port manager's own callbacks deliver: the terminal's window, which the user
// interface implements with posted events. One receiver may serve several managers; the
// message ids tell them apart.

#include <cstdint>

class CPortMessageReceiver {
public:
    // On the worker thread. Returns once the receiver has handled the bytes: they are valid
    // only until then.
    virtual void SendData(unsigned message, const unsigned char* data, unsigned count) = 0;
    // On any thread. Returns at once; the receiver handles the event later on its own thread.
    virtual void PostEvent(unsigned message, std::uint32_t eventWord, std::uint32_t errorCode) = 0;

protected:
    CPortMessageReceiver() = default;
    CPortMessageReceiver(const CPortMessageReceiver&) = default;
    CPortMessageReceiver& operator=(const CPortMessageReceiver&) = default;
    ~CPortMessageReceiver() = default;
};
