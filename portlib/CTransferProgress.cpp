/*
 * Turns the output of a transfer program into a file name, counters and a last message. Feed
 * collects characters until a line end and hands each piece to TakePiece, which tests the known
 * beginnings in turn; Finish does the same for an unfinished rest. A piece that names a file goes
 * through StartFile, which sets the counters for bytes and total back to 0, and progress pieces
 * then update them through ParseCounts.
 */
#include "portlib/CTransferProgress.h"

#include <cstring>
#include <cstdlib>

namespace {

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// "N/ T   BPS:R" or "N   BPS:R" after the label; false when the numbers are not there.
bool ParseCounts(const char* text, std::uint64_t* pBytes, std::uint64_t* pTotal,
                 std::uint64_t* pRate)
{
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(text, &end, 10);
    // Without digits nothing is stored, so the caller's values stay as they were. "1024/ 4096
    // BPS:512" gives 1024, 4096 and 512; where the total or the rate is absent, its old value
    // stays.
    if (end == text)
        return false;
    *pBytes = bytes;
    const char* rest = end;
    while (*rest == ' ')
        ++rest;
    if (*rest == '/')
        *pTotal = std::strtoull(rest + 1, &end, 10);
    if (const char* bps = std::strstr(rest, "BPS:"))
        *pRate = std::strtoull(bps + 4, nullptr, 10);
    return true;
}

} // namespace

void CTransferProgress::Feed(const std::string& text)
{
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            TakePiece(m_partial);
            m_partial.clear();
        } else {
            m_partial += c;
        }
    }
}

void CTransferProgress::Finish()
{
    TakePiece(m_partial);
    m_partial.clear();
}

void CTransferProgress::StartFile(const std::string& name)
{
    m_fileName = name;
    m_files.push_back(name);
    m_bytes = 0;
    m_total = 0;
}

void CTransferProgress::TakePiece(const std::string& raw)
{
    const std::string piece = Trim(raw);
    // The "\r\n" of one line end yields an empty second piece, which must not wipe the last
    // message.
    if (piece.empty())
        return;
    static constexpr const char kSending[] = "Sending: ";
    static constexpr const char kReceiving[] = "Receiving: ";
    static constexpr const char kBytesSent[] = "Bytes Sent:";
    static constexpr const char kBytesReceived[] = "Bytes received:";
    static constexpr const char kSectorsSent[] = "Xmodem sectors/kbytes sent:";
    if (StartsWith(piece, kSending)) {
        StartFile(piece.substr(sizeof kSending - 1));
        return;
    }
    if (StartsWith(piece, kReceiving)) {
        StartFile(piece.substr(sizeof kReceiving - 1));
        return;
    }
    // A piece with this label but no number after it falls through and ends up as the last
    // message.
    if (StartsWith(piece, kBytesSent) &&
        ParseCounts(piece.c_str() + sizeof kBytesSent - 1, &m_bytes, &m_total, &m_bytesPerSecond))
        return;
    if (StartsWith(piece, kBytesReceived) && ParseCounts(piece.c_str() + sizeof kBytesReceived - 1,
                                                         &m_bytes, &m_total, &m_bytesPerSecond))
        return;
    if (StartsWith(piece, kSectorsSent)) {
        std::uint64_t sectors = 0;
        std::uint64_t unused = 0;
        // The number after the slash counts kilobytes, not a total, so it is thrown away. 16
        // sectors of 128 bytes make 2048.
        if (ParseCounts(piece.c_str() + sizeof kSectorsSent - 1, &sectors, &unused, &unused))
            m_bytes = sectors * 128;
        return;
    }
    if (StartsWith(piece, "Blocks received:"))
        return;
    // sx names its file in its greeting: "Sending NAME, N blocks: ...".
    if (StartsWith(piece, "Sending ") && m_fileName.empty()) {
        // The name starts behind the 8 characters of "Sending " and ends at the comma. The
        // greeting still becomes the last message below.
        const std::size_t comma = piece.find(", ");
        if (comma != std::string::npos)
            StartFile(piece.substr(8, comma - 8));
    }
    m_lastMessage = piece;
}
