#pragma once
// A bulk device for tests, served through CBulkDeviceOpener while the object lives: the test
// scripts what pipe 0 delivers, sees what reached pipe 1, decides how opening and writes end,
// and unplugs the device whenever it likes. Paths that no fake serves fail with ENOENT, so a
// test never reaches a real device.

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

class CBulkDevice;

class CFakeBulkDevice {
public:
    static constexpr const char* kDefaultPath = "usb:interface:1234:5678:FAKE01:1-1:00:0";

    enum class EWrites {
        // Every write completes at once and is recorded.
        Accept,
        // Writes stay in flight until cancelled (as a time-out or an abort does) or until the
        // device is unplugged; nothing of them is recorded.
        Hang,
        // Every write ends as Failed with the error given to SetWrites.
        Fail,
    };

    explicit CFakeBulkDevice(std::string path = kDefaultPath);
    ~CFakeBulkDevice();

    CFakeBulkDevice(const CFakeBulkDevice&) = delete;
    CFakeBulkDevice& operator=(const CFakeBulkDevice&) = delete;

    const std::string& Path() const;

    // How the next opens end: 0 opens, anything else is the errno of a failed open (ENOENT: the
    // path names no device, ENODEV: it vanished since it was listed, EBUSY: held elsewhere).
    void FailOpen(int error);
    // Pipe 1 cannot be opened (the interface has no bulk OUT endpoint); 0 makes it openable.
    void FailWritePipe(int error = ENOENT);
    void SetWrites(EWrites how, int error = EIO);

    // One transfer from the device: a pending read gets it at once, otherwise the next read
    // does. A read that asks for fewer bytes gets the front part; the rest comes next.
    void Deliver(std::string_view bytes);
    // The device leaves: the transfers in flight and every later one end as Gone with error,
    // and opens fail with ENODEV until Replug.
    void Unplug(int error = ENODEV);
    // The device is back, with nothing waiting on pipe 0; the open device of before stays gone.
    void Replug();

    // What pipe 1 received, all completed writes in order.
    std::string Written() const;
    int CancelledReads() const;
    int CancelledWrites() const;
    // Successful opens so far; whether an opened device is still open.
    int Opens() const;
    bool IsOpen() const;
    // Wait up to timeoutMs until a read or a write is in flight.
    bool WaitForPendingRead(int timeoutMs) const;
    bool WaitForPendingWrite(int timeoutMs) const;

    // Shared by the fake and the devices opened through it.
    struct CState;

private:
    class CHandle;

    static std::unique_ptr<CBulkDevice> OpenFake(const std::string& path, int& error);

    std::shared_ptr<CState> m_state;
};
