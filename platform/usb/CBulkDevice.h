#pragma once
// An open USB bulk interface with its two pipes: pipe 0 brings data from the device, pipe 1
// takes data to it. Transfers work like overlapped I/O: start one, wait on the pipe's event
// beside any other CEvent, then fetch the result without waiting, or cancel it.

#include "platform/sys/CIoResult.h"

#include <cstddef>
#include <cstdint>

class CEvent;

// Each pipe has one transfer record. A pipe's event is set exactly while no transfer is in
// flight on it. Starting a transfer while the previous one is still in flight cancels that one
// and waits for its end first, so a record is never reused while the device still holds it.
// One thread at a time per pipe; the two pipes may be used from two threads at once.
class CBulkDevice {
public:
    // The longest transfer; a longer read or write fails with EINVAL before anything is
    // allocated for it.
    static constexpr std::size_t kMaxTransferBytes = 0x7FFFFFFF;

    // Cancels what is in flight, waits for it, releases the interface and closes the device.
    // The reader and any writer must have stopped using the device before.
    virtual ~CBulkDevice() = default;

    // Pipe 1 is opened separately: an interface may lack a bulk OUT endpoint, and the port
    // keeps reading pipe 0 then.
    virtual CIoResult OpenWritePipe() = 0;

    // Pipe 0. A read asks for `size` bytes, rounded up to whole packets of the endpoint so
    // that a full packet never overflows it; the bytes are in ReadData() once it is Done.
    virtual CIoResult StartRead(std::size_t size) = 0;
    virtual const CEvent& ReadEvent() const = 0;
    // Pending while in flight; otherwise the outcome of the last read.
    virtual CIoResult FinishRead() = 0;
    // Cancels the read in flight and waits until the device has let go of it.
    virtual CIoResult CancelRead() = 0;
    // Valid until the next StartRead.
    virtual const std::uint8_t* ReadData() const = 0;

    // Pipe 1. The bytes are copied: the caller's buffer is free as soon as this returns.
    virtual CIoResult StartWrite(const std::uint8_t* data, std::size_t size) = 0;
    virtual const CEvent& WriteEvent() const = 0;
    virtual CIoResult FinishWrite() = 0;
    virtual CIoResult CancelWrite() = 0;
};
