#pragma once
// The wait on several events and descriptors at once: one poll(), the first ready entry in
// array order wins.

#include <cstddef>
#include <span>

class CEvent;

struct CWaitItem {
    enum class EFor { Readable, Writable };

    int fd = -1;
    EFor what = EFor::Readable;

    static CWaitItem Readable(int fd) noexcept { return {fd, EFor::Readable}; }
    static CWaitItem Writable(int fd) noexcept { return {fd, EFor::Writable}; }
    static CWaitItem Of(const CEvent& event) noexcept;
};

enum class EWaitOutcome { Ready, Timeout, Failed };

struct CWaitResult {
    EWaitOutcome outcome = EWaitOutcome::Failed;
    // Ready: the lowest index that is ready. Failed on a bad descriptor: its index.
    std::size_t index = 0;
    // Ready: the descriptor reported a hang-up or an error condition (the device is gone).
    bool hangup = false;
    // Failed: the errno of the failure (EBADF for a descriptor that is not open).
    int error = 0;
};

// Waits until one item is ready or timeoutMs has passed (negative: no limit, 0: just look).
// A signal that interrupts the wait does not lengthen it: the remaining time is recomputed.
CWaitResult WaitForAny(std::span<const CWaitItem> items, int timeoutMs) noexcept;
