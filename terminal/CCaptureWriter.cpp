// The capture's queue, its writer thread and the two file formats.
#include "terminal/CCaptureWriter.h"

#include "platform/sys/LocalTime.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// The writer gathers this much before it writes, so a raw capture is written in large pieces.
constexpr std::size_t kOutChunk = std::size_t{1} << 20;
// The writer is woken early once the queue holds this much.
constexpr std::size_t kWakeFill = CCaptureWriter::kQueueBytes / 8;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

} // namespace

CCaptureWriter::~CCaptureWriter()
{
    // The writer thread uses the members, so it has to be joined before they are destroyed.
    Stop();
}

bool CCaptureWriter::Start(const std::string& path, ECaptureFormat format,
                           const CCaptureByteTexts& byteTexts)
{
    // Joins the previous writer first: the fields set below are used by that thread without a
    // lock.
    Stop();
    m_startError = 0;
    m_path = path;
    m_format = format;
    if (!m_finished.IsValid() || !m_abort.IsValid()) {
        m_startError = m_finished.IsValid() ? m_abort.LastError() : m_finished.LastError();
        return false;
    }
    m_finished.Reset();
    m_abort.Reset();
    m_byteTexts = byteTexts;
    // Full size from the start, so that queueing never allocates.
    m_queue.resize(kQueueBytes);
    m_out.clear();
    m_out.reserve(kOutChunk + kMaxTextLineBytes * 8);
    m_line.clear();
    m_lineBytes = 0;
    m_bLineEnding = false;
    // Accepting before the file exists: whoever sees the file knows that every byte recorded
    // from then on is in it.
    {
        std::lock_guard lock(m_mutex);
        m_head = 0;
        m_fill = 0;
        m_bStopRequested = false;
        m_bFailed = false;
        // A failure of the previous capture that was not taken is dropped here.
        m_bHasFailure = false;
        m_bAccepting.store(true, std::memory_order_release);
    }
    bool started = m_file.Open(path);
    m_startError = m_file.LastError();
    if (started && !m_thread.Start([this] { Run(); })) {
        m_startError = m_thread.LastError();
        m_file.Close();
        started = false;
    }
    if (!started) {
        // Blocks may have been queued since accepting began; they stay unwritten, and the next
        // Start empties the queue.
        std::lock_guard lock(m_mutex);
        m_bAccepting.store(false, std::memory_order_release);
    }
    return started;
}

bool CCaptureWriter::Stop()
{
    if (!m_thread.IsRunning())
        return true;
    {
        std::lock_guard lock(m_mutex);
        // Cleared under the same lock that sets the stop request, so no block can follow once the
        // writer sees the request and its last pass takes everything.
        m_bAccepting.store(false, std::memory_order_release);
        m_bStopRequested = true;
    }
    m_wake.notify_one();
    // A regular file takes the rest at once; a FIFO whose reader is slow gets a while.
    if (!m_finished.Wait(kStopDrainMs))
        m_abort.Set();
    m_thread.Join();
    std::lock_guard lock(m_mutex);
    return !m_bHasFailure;
}

bool CCaptureWriter::TakeFailure(CCaptureFailure& failure)
{
    std::lock_guard lock(m_mutex);
    if (!m_bHasFailure)
        return false;
    // Only the report is cleared; m_bFailed stays set, so a writer that has not seen it yet still
    // ends.
    m_bHasFailure = false;
    failure = m_failure;
    return true;
}

// The caller holds m_mutex. A block, header and bytes, goes in whole or not at all, so the writer
// never meets half of one.
void CCaptureWriter::QueueLocked(const unsigned char* bytes, std::size_t count, TermUnit direction)
{
    // Checked again because Record looked before it had the lock. Relaxed order is enough, as the
    // flag changes only under m_mutex.
    if (!m_bAccepting.load(std::memory_order_relaxed) || count == 0)
        return;
    if (m_format == ECaptureFormat::Raw && direction != DIR_RX)
        return;
    const std::size_t size = sizeof(CBlockHeader) + count;
    if (size > m_queue.size() - m_fill) {
        FailLocked(0);
        // The event ends a write that is waiting, the notification wakes an idle writer; either
        // way it finds m_bFailed.
        m_abort.Set();
        m_wake.notify_one();
        return;
    }
    const CBlockHeader header{WallClockMs(), static_cast<std::uint32_t>(count), direction};
    PutLocked(&header, sizeof header);
    PutLocked(bytes, count);
    // Notifies only when this block crosses the mark of 1 MiB (1048576): a fill going from 1000000
    // to 1050000 wakes the writer, the next block does not.
    if (m_fill >= kWakeFill && m_fill - size < kWakeFill)
        m_wake.notify_one();
}

// The caller has checked that there is room. Data that passes the end goes on at the front: in a
// queue of 100 with head 90 and fill 5, 10 bytes put 5 at 95 and 5 at 0.
void CCaptureWriter::PutLocked(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t tail = (m_head + m_fill) % m_queue.size();
    const std::size_t first = std::min(size, m_queue.size() - tail);
    std::memcpy(m_queue.data() + tail, bytes, first);
    std::memcpy(m_queue.data(), bytes + first, size - first);
    m_fill += size;
}

void CCaptureWriter::FailLocked(int error)
{
    m_bAccepting.store(false, std::memory_order_release);
    m_bFailed = true;
    // The first reason is kept: a write aborted because of an overflow does not replace the
    // overflow.
    if (!m_bHasFailure) {
        m_bHasFailure = true;
        m_failure = {m_path, error};
    }
}

// Copies a header that may itself wrap round the end of the queue, and moves at behind it. It
// needs no lock, since the recording threads do not write to the part taken.
void CCaptureWriter::Take(std::size_t& at, void* out, std::size_t size) const
{
    auto* bytes = static_cast<unsigned char*>(out);
    const std::size_t first = std::min(size, m_queue.size() - at);
    std::memcpy(bytes, m_queue.data() + at, first);
    std::memcpy(bytes + first, m_queue.data(), size - first);
    at = (at + size) % m_queue.size();
}

void CCaptureWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A timeout goes on as well, even with nothing queued, so that Drain can end a line left
        // at a CR.
        m_wake.wait_for(lock, std::chrono::milliseconds(kFlushIntervalMs),
                        [this] { return m_bStopRequested || m_bFailed || m_fill >= kWakeFill; });
        if (m_bFailed)
            break;
        const std::size_t head = m_head;
        const std::size_t size = m_fill;
        // Read together with the fill: if a stop is requested, this part holds the last blocks
        // there will be.
        const bool stopping = m_bStopRequested;
        // The recording threads add behind the part taken while it is written.
        lock.unlock();
        bool written = Drain(head, size);
        // An unfinished line is ended only at the stop; doing so in each pass would split lines
        // that are still arriving.
        if (written && stopping) {
            EndTextLine();
            written = WriteOut();
        }
        lock.lock();
        // The space is released only now, so nothing overwrote it while Drain read it. The fill is
        // reduced, not zeroed, because blocks may have been added meanwhile.
        m_head = (head + size) % m_queue.size();
        m_fill -= size;
        if (!written) {
            FailLocked(m_file.LastError());
            break;
        }
        if (stopping)
            break;
    }
    lock.unlock();
    // Closed without the lock, so a slow close does not hold up the recording threads.
    const bool closed = m_file.Close();
    lock.lock();
    if (!closed)
        FailLocked(m_file.LastError());
    m_finished.Set();
}

bool CCaptureWriter::Drain(std::size_t head, std::size_t size)
{
    // A CR at the end of the last piece, with nothing new for a whole interval, ends its line.
    if (size == 0 && m_bLineEnding)
        EndTextLine();
    std::size_t at = head;
    std::size_t left = size;
    while (left > 0) {
        CBlockHeader header{};
        Take(at, &header, sizeof header);
        left -= sizeof header + header.count;
        std::size_t remaining = header.count;
        while (remaining > 0) {
            // A block that wraps is handled in two pieces, straight from the queue; AddText keeps
            // its line state between them.
            const std::size_t piece = std::min(remaining, m_queue.size() - at);
            const unsigned char* bytes = m_queue.data() + at;
            if (m_format == ECaptureFormat::Raw)
                m_out.insert(m_out.end(), bytes, bytes + piece);
            else
                AddText(bytes, piece, header.direction, header.wallClockMs);
            at = (at + piece) % m_queue.size();
            remaining -= piece;
            if (m_out.size() >= kOutChunk && !WriteOut())
                return false;
        }
    }
    // Writes the rest even if it is small, so the file does not fall behind by more than a pass.
    // An unfinished text line stays in m_line.
    return WriteOut();
}

void CCaptureWriter::AddText(const unsigned char* bytes, std::size_t count, TermUnit direction,
                             std::int64_t wallClockMs)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        // An LF after a CR of the same direction belongs to that line: "A", CR, LF make one line,
        // while "A", CR, "B" end the first line when "B" comes.
        const bool joinsLine = m_bLineEnding && byte == kLf && direction == m_lineDirection;
        if ((m_bLineEnding && !joinsLine) || (m_lineBytes > 0 && direction != m_lineDirection))
            EndTextLine();
        if (m_lineBytes == 0) {
            // A line carries the time of the block that holds its first byte.
            m_lineTime = wallClockMs;
            m_lineDirection = direction;
        }
        m_line += m_byteTexts[byte];
        // Counts recorded bytes, not the characters of their texts, which may be longer.
        ++m_lineBytes;
        m_bLineEnding = byte == kCr && !joinsLine;
        if (joinsLine || byte == kLf || m_lineBytes >= kMaxTextLineBytes)
            EndTextLine();
    }
}

void CCaptureWriter::EndTextLine()
{
    // Lets callers end a line without asking whether there is one.
    if (m_lineBytes == 0)
        return;
    char time[kLocalTimeTextSize];
    FormatLocalTime(m_lineTime, time);
    m_out.insert(m_out.end(), time, time + kLocalTimeTextSize);
    const char* direction = m_lineDirection == DIR_RX ? " RX " : " TX ";
    // The four characters of the text, without its terminating NUL.
    m_out.insert(m_out.end(), direction, direction + 4);
    m_out.insert(m_out.end(), m_line.begin(), m_line.end());
    m_out.push_back('\n');
    m_line.clear();
    m_lineBytes = 0;
    m_bLineEnding = false;
}

bool CCaptureWriter::WriteOut()
{
    if (m_out.empty())
        return true;
    const bool written = m_file.Write(m_out.data(), m_out.size(), m_abort);
    // Emptied after a failed write too, as the capture then ends and nothing is retried.
    m_out.clear();
    return written;
}
