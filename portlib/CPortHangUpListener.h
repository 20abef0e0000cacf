#pragma once
// Who learns that a port's device hung up: a pseudo-terminal whose owner died, a USB adapter
// pulled out before the removal event arrives. The device is gone then, whether or not a
// removal event follows, and the port's owner takes it off line as it would for a removal.

class CPortHangUpListener {
public:
    // On the worker thread, as the reader loop ends; returns without waiting for another
    // thread, since the reader's stop may be waited for by one.
    virtual void OnPortHangUp() = 0;

protected:
    CPortHangUpListener() = default;
    CPortHangUpListener(const CPortHangUpListener&) = default;
    CPortHangUpListener& operator=(const CPortHangUpListener&) = default;
    ~CPortHangUpListener() = default;
};
