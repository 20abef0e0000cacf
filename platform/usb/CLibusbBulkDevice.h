#pragma once
// CBulkDevice on libusb-1.0: the claimed interface of a real device.

#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"
#include "platform/usb/CBulkDevice.h"
#include "platform/usb/LibusbSupport.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

class CLibusbBulkDevice final : public CBulkDevice {
public:
    // The libusb opener of CBulkDeviceOpener.
    static std::unique_ptr<CBulkDevice> Open(const std::string& path, int& error);

    ~CLibusbBulkDevice() override;

    CIoResult OpenWritePipe() override;

    CIoResult StartRead(std::size_t size) override;
    const CEvent& ReadEvent() const override { return m_readPipe.idle; }
    CIoResult FinishRead() override { return Finish(m_readPipe); }
    CIoResult CancelRead() override { return Cancel(m_readPipe); }
    const std::uint8_t* ReadData() const override { return m_readPipe.buffer.get(); }

    CIoResult StartWrite(const std::uint8_t* data, std::size_t size) override;
    const CEvent& WriteEvent() const override { return m_writePipe.idle; }
    CIoResult FinishWrite() override { return Finish(m_writePipe); }
    CIoResult CancelWrite() override { return Cancel(m_writePipe); }

private:
    // One endpoint with its transfer record. The fields under lock are written by the event
    // thread when the transfer ends.
    struct CPipe {
        std::uint8_t endpoint = 0;
        std::size_t packetSize = 0;
        CLibusbTransferPtr transfer;
        // Grows to the longest transfer asked for and stays; a reader's size stays the same,
        // so transfers allocate nothing.
        std::unique_ptr<std::uint8_t[]> buffer;
        std::size_t capacity = 0;
        CEvent idle;
        std::mutex lock;
        bool inFlight = false;
        // Before the first transfer there is nothing to fetch.
        CIoResult last{EIoOutcome::Failed, 0, EINVAL};
    };

    CLibusbBulkDevice() = default;

    bool Start(int& error);
    void RunEvents();
    static bool Reserve(CPipe& pipe, std::size_t length);
    CIoResult Submit(CPipe& pipe, std::size_t length);
    CIoResult Finish(CPipe& pipe);
    CIoResult Cancel(CPipe& pipe);
    static void OnTransferDone(libusb_transfer* transfer);

    CLibusbContextPtr m_context;
    CLibusbHandlePtr m_handle;
    int m_interface = -1;
    bool m_bClaimed = false;
    std::uint8_t m_outEndpoint = 0;
    CPipe m_readPipe;
    CPipe m_writePipe;
    std::atomic<bool> m_bStopping{false};
    CThread m_eventThread;
};
