#pragma once
// Writes what a terminal records to a file as it goes, so that nothing is lost to the store's
// limits: the received bytes exactly as they came (raw), or one text line per recorded line
// with its local time, its direction and its bytes in the views' control format (text).
//
// Recording threads only copy into a bounded queue that Start allocates; a writer thread of
// the capture's own empties it into the file at least once a second and at the stop. When the
// queue is full (the file does not take the data fast enough) or a write fails, the capture
// stops by itself and keeps the reason for the user interface; what was written stays a valid
// file of its format.

#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"
#include "platform/sys/CWriteFile.h"
#include "terminal/CTermDataBag.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

enum class ECaptureFormat { Raw, Text };

// The text a byte takes in a text capture, UTF-8.
using CCaptureByteTexts = std::array<std::string, 256>;

// Why a capture ended on its own, or why its last writes failed.
struct CCaptureFailure {
    std::string path;
    // The errno of the failed call; 0 when the queue overflowed.
    int error = 0;
};

class CCaptureWriter {
public:
    static constexpr std::size_t kQueueBytes = std::size_t{8} << 20;
    static constexpr int kFlushIntervalMs = 1000;
    // A text line longer than this many bytes goes on in the next line of the file.
    static constexpr std::size_t kMaxTextLineBytes = 4096;
    // How long a stop waits for a FIFO or device that takes its data slowly, before the
    // rest is given up.
    static constexpr int kStopDrainMs = 2000;

    CCaptureWriter() = default;
    // Stops a running capture.
    ~CCaptureWriter();

    CCaptureWriter(const CCaptureWriter&) = delete;
    CCaptureWriter& operator=(const CCaptureWriter&) = delete;

    // User-interface thread. Stops a running capture, then creates the file (emptying one that
    // is there) and starts writing to it. byteTexts is used by the text format. False with
    // GetStartError() when the file cannot be opened or the writer cannot start.
    bool Start(const std::string& path, ECaptureFormat format, const CCaptureByteTexts& byteTexts);
    // Writes what is queued and closes the file. False when a write or the close failed; the
    // failure is then waiting in TakeFailure.
    bool Stop();
    bool IsRunning() const { return m_bAccepting.load(std::memory_order_acquire); }
    const std::string& GetPath() const { return m_path; }
    ECaptureFormat GetFormat() const { return m_format; }
    int GetStartError() const { return m_startError; }
    // The reason of a capture that ended on its own or failed at its stop, once.
    bool TakeFailure(CCaptureFailure& failure);

    // Any recording thread: runs store (which records the bytes and returns whether the store
    // trimmed) and queues the bytes for the file in the same order, so the file's order is the
    // store's. Allocates nothing.
    template <class FStore>
    bool Record(const unsigned char* bytes, std::size_t count, TermUnit direction, FStore&& store)
    {
        if (!IsRunning())
            return store();
        std::lock_guard lock(m_mutex);
        const bool trimmed = store();
        QueueLocked(bytes, count, direction);
        return trimmed;
    }

private:
    struct CBlockHeader {
        std::int64_t wallClockMs;
        std::uint32_t count;
        TermUnit direction;
    };

    void QueueLocked(const unsigned char* bytes, std::size_t count, TermUnit direction);
    void PutLocked(const void* data, std::size_t size);
    void FailLocked(int error);
    void Run();
    // Writes the queued blocks that begin at head and take size bytes; false on a failed write.
    bool Drain(std::size_t head, std::size_t size);
    void Take(std::size_t& at, void* out, std::size_t size) const;
    void AddText(const unsigned char* bytes, std::size_t count, TermUnit direction,
                 std::int64_t wallClockMs);
    void EndTextLine();
    bool WriteOut();

    // Queue and state shared by the recording threads and the writer.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<unsigned char> m_queue;
    std::size_t m_head = 0;
    std::size_t m_fill = 0;
    bool m_bStopRequested = false;
    bool m_bFailed = false;
    bool m_bHasFailure = false;
    CCaptureFailure m_failure;
    std::atomic<bool> m_bAccepting{false};

    // The user-interface thread's.
    std::string m_path;
    ECaptureFormat m_format = ECaptureFormat::Raw;
    int m_startError = 0;
    CThread m_thread;
    // Set by the writer as it ends; set by a stop that waited long enough, or by an overflow,
    // to end a write that waits.
    CEvent m_finished;
    CEvent m_abort;

    // The writer thread's.
    CWriteFile m_file;
    CCaptureByteTexts m_byteTexts;
    std::vector<unsigned char> m_out;
    std::string m_line;
    std::size_t m_lineBytes = 0;
    std::int64_t m_lineTime = 0;
    TermUnit m_lineDirection = 0;
    // The line's last byte was a CR: it ends with the next byte, or with that byte when it is
    // the LF of the pair.
    bool m_bLineEnding = false;
};
