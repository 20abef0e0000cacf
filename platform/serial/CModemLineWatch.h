#pragma once
// A thread that waits in the kernel for the modem lines of a serial device to change and sets
// an event on every change, so that a reader need not sample the lines to see one. Where the
// driver cannot wait (pseudo-terminals, some USB converters) the thread ends at once and the
// watch says so: the reader samples then, as without a watch.

#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"

#include <atomic>
#include <mutex>

class CSerialDevice;

// What the watch has to tell: a change of the lines, or that a new wait began (a change just
// before it is seen only by the counters then), or nothing.
enum class ELineNews { None, WaitBegun, Changed };

class CModemLineWatch {
public:
    CModemLineWatch() = default;
    ~CModemLineWatch() { Stop(); }

    CModemLineWatch(const CModemLineWatch&) = delete;
    CModemLineWatch& operator=(const CModemLineWatch&) = delete;

    // Starts the thread on the device, which stays open until Stop; true also when it runs
    // already. False, with nothing running, when the event or the thread cannot be had.
    bool Start(CSerialDevice& device);
    // Interrupts the wait and joins the thread; nothing when none runs.
    void Stop();

    // The kernel waits for the lines: from Start until a wait came back unsupported or failed.
    bool IsWatching() const { return m_bWatching.load(std::memory_order_acquire); }
    // Set while there is news.
    const CEvent& Event() const { return m_news; }
    // News came since the last TakeNews; costs no system call.
    bool HasNews() const { return m_bWaitBegun.load(std::memory_order_acquire) || HasChange(); }
    // What came since the last call, the change first (also when the watch gave up: the reader
    // samples from then on); resets the event.
    ELineNews TakeNews();

private:
    bool HasChange() const { return m_bChanged.load(std::memory_order_acquire); }
    void Run();
    void Tell(std::atomic<bool>& flag);

    std::mutex m_mutex;
    CSerialDevice* m_pDevice = nullptr;
    CEvent m_news;
    CThread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bWatching{false};
    std::atomic<bool> m_bWaitBegun{false};
    std::atomic<bool> m_bChanged{false};
};
