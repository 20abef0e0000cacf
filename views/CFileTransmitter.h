#pragma once
// Sends a file to a terminal's port in blocks from the event loop, so that the window stays
// responsive and a long or held transfer can be ended: unchanged, read block by block, or
// with C-style escapes translated, read whole first since an escape may span a block border.
// The transfer stops with a message when a write fails or the terminal goes off line.

#include "platform/framework/CWaitCursor.h"
#include "platform/sys/CReadFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CFileTransmitter : public QObject {
    Q_OBJECT

public:
    // Bytes go out in blocks of this size, each recorded just before it is written.
    static constexpr std::size_t kBlockSize = 100;
    // A translated file is held whole; larger ones are refused.
    static constexpr std::uint64_t kMaxTranslatedSize = 64U * 1024 * 1024;

    // send records and writes one block, false when the write failed; canSend tells whether
    // the terminal is still on line.
    using FSend = std::function<bool(const unsigned char* bytes, int count)>;
    using FCanSend = std::function<bool()>;
    CFileTransmitter(FSend send, FCanSend canSend);

    // Start a transfer. False, with the report shown, when the file cannot be opened or read,
    // is no regular file or is too big to translate; nothing is sent then.
    bool StartBinary(const std::string& path);
    bool StartTranslated(const std::string& path);
    bool IsRunning() const { return m_timer.isActive(); }
    // Ends a transfer without a message (the terminal closes).
    void Stop();
    std::uint64_t GetBytesSent() const { return m_bytesSent; }

private:
    bool OpenFile(const std::string& path);
    void Begin();
    void OnTick();
    // The next block into m_block; false at the end or on a read error (reported).
    bool NextBlock(std::size_t& count);
    void Fail(unsigned messageId);

    FSend m_send;
    FCanSend m_canSend;
    QTimer m_timer;
    std::string m_path;
    // Open during a transfer of the file unchanged.
    std::optional<CReadFile> m_file;
    bool m_bTranslated = false;
    // The translated bytes and how far they went out.
    std::vector<unsigned char> m_output;
    std::size_t m_outputPosition = 0;
    std::vector<unsigned char> m_block;
    std::uint64_t m_bytesSent = 0;
    std::optional<CWaitCursor> m_waitCursor;
};
