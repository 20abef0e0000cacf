// Block-wise file transfers from the event loop.
#include "views/CFileTransmitter.h"

#include "platform/framework/CDocument.h"
#include "platform/framework/CMessageBox.h"
#include "resources/ResourceIds.h"
#include "util/EscapeTranslation.h"

#include <algorithm>
#include <cerrno>

namespace {

// Blocks go out back to back for this long before the event loop gets its turn.
constexpr qint64 kSliceMs = 10;
// Room after the bytes of a translated file, as the translation expects.
constexpr std::size_t kTranslationSlack = 10;

} // namespace

CFileTransmitter::CFileTransmitter(FSend send, FCanSend canSend)
    : m_send(std::move(send)), m_canSend(std::move(canSend)), m_block(kBlockSize)
{
    // A zero interval fires whenever the event loop has handled its pending events, so each OnTick
    // is one slice between them.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTick(); });
}

bool CFileTransmitter::OpenFile(const std::string& path)
{
    // A transfer still running ends here, even if the new file then fails to open.
    Stop();
    m_path = path;
    m_file.emplace();
    if (!m_file->Open(path)) {
        CDocument::ReportOpenFailure(path, m_file->LastError());
        m_file.reset();
        return false;
    }
    return true;
}

bool CFileTransmitter::StartBinary(const std::string& path)
{
    if (!OpenFile(path))
        return false;
    m_bTranslated = false;
    Begin();
    return true;
}

// True does not mean that a transfer runs: when the translation fails, Begin is not called and
// IsRunning stays false.
bool CFileTransmitter::StartTranslated(const std::string& path)
{
    if (!OpenFile(path))
        return false;
    const std::uint64_t size = m_file->Size();
    // Checked before the buffers are allocated, since both grow with the file size.
    if (size > kMaxTranslatedSize) {
        m_file.reset();
        CMessageBox::ShowId(ResourceIds::kTransmitTooBig, {CMessageArgument::Path(path)},
                            CMessageBox::kIconError);
        return false;
    }
    std::vector<unsigned char> source(static_cast<std::size_t>(size) + kTranslationSlack);
    std::size_t read = 0;
    const bool readOk = m_file->Read(source.data(), static_cast<std::size_t>(size), read);
    // Taken before the reset below destroys the file object that holds it.
    const int error = m_file->LastError();
    m_file.reset();
    if (!readOk) {
        CDocument::ReportOpenFailure(path, error);
        return false;
    }
    // The count goes in as the room available and comes back as the bytes produced, to which the
    // output is then cut. A file of 100 bytes gets room for 110.
    m_output.assign(read + kTranslationSlack, 0);
    std::size_t count = m_output.size();
    // The translation stops at the first zero byte; one that fails sends nothing.
    if (!TranslateEscapes(source.data(), read, m_output.data(), count))
        return true;
    m_output.resize(count);
    m_outputPosition = 0;
    m_bTranslated = true;
    Begin();
    return true;
}

// Expects the source, m_file or m_output, and m_bTranslated to be set already.
void CFileTransmitter::Begin()
{
    m_bytesSent = 0;
    m_waitCursor.emplace();
    m_timer.start();
}

// May be called with nothing running. It leaves m_bytesSent alone, so the total can still be read
// after the transfer until the next Begin.
void CFileTransmitter::Stop()
{
    m_timer.stop();
    m_file.reset();
    m_output.clear();
    m_outputPosition = 0;
    m_waitCursor.reset();
}

void CFileTransmitter::Fail(unsigned messageId)
{
    const std::string sent = std::to_string(m_bytesSent);
    const std::string path = m_path;
    // Stopped before the message appears, because a modal box runs an event loop in which the
    // timer would tick and fail again. It also takes the wait cursor away.
    Stop();
    CMessageBox::ShowId(messageId, {CMessageArgument::Path(path), sent}, CMessageBox::kIconError);
}

bool CFileTransmitter::NextBlock(std::size_t& count)
{
    if (m_bTranslated) {
        // 250 translated bytes go out as 100, 100 and 50; the next call finds 0 left and returns
        // false.
        count = std::min(kBlockSize, m_output.size() - m_outputPosition);
        std::copy_n(m_output.begin() + static_cast<std::ptrdiff_t>(m_outputPosition), count,
                    m_block.begin());
        m_outputPosition += count;
        return count > 0;
    }
    if (!m_file->Read(m_block.data(), kBlockSize, count)) {
        const int error = m_file->LastError();
        const std::string path = m_path;
        Stop();
        CDocument::ReportOpenFailure(path, error);
        return false;
    }
    // A short read is not taken for the end; only a read of no bytes is.
    return count > 0;
}

void CFileTransmitter::OnTick()
{
    QElapsedTimer slice;
    slice.start();
    // At least one block goes out per tick, however slow the port is, and the line state is asked
    // again before each.
    do {
        if (!m_canSend()) {
            Fail(ResourceIds::kTransmitOffline);
            return;
        }
        std::size_t count = 0;
        if (!NextBlock(count)) {
            // Also reached after a read error, where NextBlock has stopped already; the second
            // Stop changes nothing.
            Stop();
            return;
        }
        if (!m_send(m_block.data(), static_cast<int>(count))) {
            Fail(ResourceIds::kTransmitWriteFailed);
            return;
        }
        // Counted only after a successful write, so the failure message leaves out the block that
        // failed.
        m_bytesSent += count;
    } while (slice.elapsed() < kSliceMs);
}
