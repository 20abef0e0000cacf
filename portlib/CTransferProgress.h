#pragma once
// What the lrzsz programs tell on their standard error, read piece by piece: the file they
// are on, the bytes so far and the rate, and their last message. They overwrite their
// progress line with carriage returns, so a piece ends at '\r' as well as at '\n'.

#include <cstdint>
#include <string>
#include <vector>

class CTransferProgress {
public:
    // Takes the next text the program wrote; a piece cut at the end is kept for the next call.
    void Feed(const std::string& text);
    // Ends the last piece as if a line break followed.
    void Finish();

    const std::string& FileName() const { return m_fileName; }
    // Bytes of the current file; its total when the program names one (0: unknown).
    std::uint64_t Bytes() const { return m_bytes; }
    std::uint64_t Total() const { return m_total; }
    std::uint64_t BytesPerSecond() const { return m_bytesPerSecond; }
    // Every file the program named, in order.
    const std::vector<std::string>& Files() const { return m_files; }
    // The last piece that is not a progress line, trimmed.
    const std::string& LastMessage() const { return m_lastMessage; }

private:
    void TakePiece(const std::string& piece);
    void StartFile(const std::string& name);

    std::string m_partial;
    std::string m_fileName;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_total = 0;
    std::uint64_t m_bytesPerSecond = 0;
    std::vector<std::string> m_files;
    std::string m_lastMessage;
};
