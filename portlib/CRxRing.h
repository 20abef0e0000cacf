#pragma once
// The receive ring of a USB port: the reader thread puts whole transfers in, the caller takes
// bytes out, waiting as its read time-outs say. One writer and one reader may run at once.

#include "platform/serial/CCommTimeouts.h"
#include "platform/sys/CEvent.h"

#include <cstdint>
#include <memory>
#include <mutex>

class CRxRing {
public:
    // IsValid() tells whether the buffer and the event could be made.
    explicit CRxRing(int capacity);

    CRxRing(const CRxRing&) = delete;
    CRxRing& operator=(const CRxRing&) = delete;

    bool IsValid() const;
    int Capacity() const;
    int FillLevel() const;
    bool HasOverflowed() const;

    // Empties the ring and clears the overflow mark.
    void Reset();
    // Empties the ring into a new buffer of capacity bytes; false (ring unchanged) when that
    // cannot be had. The ring object stays, so a reader that waits in it meanwhile is safe.
    bool Resize(int capacity);
    // All count bytes, or none when they do not fit (the transfer is dropped whole): count or 0.
    int Put(const unsigned char* data, int count);
    // One byte (0-255), -1 when the ring is empty.
    int GetByte();
    // Up to maximum bytes of what the ring holds, without waiting.
    int Get(unsigned char* buffer, int maximum);

    void SetTimeouts(const CCommTimeouts& timeouts);
    // Interval kMaxDword with both read totals 0: reads return at once.
    bool IsNonBlocking() const;
    // Waits until count bytes are in or the time-outs end the wait.
    void WaitFor(int count);
    int ReadByteWait();
    int ReadWait(unsigned char* buffer, int count);
    // Spends elapsed ms of the interval budget; true (and the waiting reader woken) when it ran
    // out.
    bool IntervalTick(std::uint32_t elapsedMs);

    // The port closed: a waiting reader wakes, and reads return at once until Resume.
    void Interrupt();
    void Resume();

private:
    static constexpr int kNobodyWaits = 0x7FFFFFFF;

    int FillLevelLocked() const { return m_capacity - m_free; }

    mutable std::mutex m_lock;
    CCommTimeouts m_timeouts;
    std::uint32_t m_waitTotal = 0;
    std::uint32_t m_intervalLeft = 0;
    int m_capacity;
    int m_head = 0;
    int m_tail = 0;
    int m_free = 0;
    std::unique_ptr<unsigned char[]> m_pData;
    bool m_bOverflow = false;
    int m_wakeLevel = kNobodyWaits;
    bool m_bInterrupted = false;
    CEvent m_hDataEvent;
};
