#pragma once
// The outcome of one transfer with a device, a HID report or a USB bulk transfer alike, so that
// the ports read one result type whatever device they drive.

#include <cstddef>

enum class EIoOutcome {
    Done,
    // Started and not finished yet: wait on the transfer's event.
    Pending,
    // The wait's time limit passed first; a transfer in flight stays in flight.
    Timeout,
    // Ended early by the caller: its stop event was set, or the transfer was cancelled.
    Stopped,
    // The device was unplugged or no longer answers (EIO, ENODEV, a hang-up): it is off line.
    Gone,
    Failed,
};

struct CIoResult {
    EIoOutcome outcome = EIoOutcome::Failed;
    // Bytes moved, also by a transfer that was stopped or failed part-way.
    std::size_t length = 0;
    // Stopped, Gone and Failed: the errno of the failing call, or how the end was noticed
    // (ECANCELED for a cancelled transfer).
    int error = 0;

    bool Ok() const noexcept { return outcome == EIoOutcome::Done; }
};
