#pragma once
// Writes a string file line by line, each line ended by CR LF. The first failure is kept and
// later writes are skipped, so the blocks are written without checks and Write reports once.

#include "platform/sys/CReplacingFile.h"

#include <functional>
#include <string>
#include <string_view>

class CStringFileWriter {
public:
    // Writes the header line, the blocks and the end line to a new file that replaces the one
    // at path only when it is complete, so that a failure leaves the old file as it was. False
    // when creating, a write or the replacing failed; ErrorText names the file and the reason.
    bool Write(const std::string& path, const std::function<void(CStringFileWriter&)>& blocks);

    void WriteLine(std::string_view text);
    // An empty line and the separator line, which open every block.
    void WriteBlockStart();

    const std::string& ErrorText() const { return m_errorText; }

private:
    bool Open(const std::string& path);
    void Flush();
    bool Close();
    void Fail(unsigned messageId, int error);

    CReplacingFile m_file;
    // Lines are collected and written in large pieces.
    std::string m_buffer;
    std::string m_path;
    std::string m_errorText;
};
