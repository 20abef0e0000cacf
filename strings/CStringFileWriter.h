#pragma once
// Writes a string file line by line, each line ended by CR LF. The first failure is kept and
// later writes are skipped, so the blocks are written without checks and Write reports once.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CStringFileWriter {
public:
    // Creates the file (truncating an existing one) and writes the header line, the blocks
    // and the end line. False when creating, a write or closing failed; ErrorText names the
    // file and the reason.
    bool Write(const std::string& path, const std::function<void(CStringFileWriter&)>& blocks);

    void WriteLine(std::string_view text);
    // An empty line and the separator line, which open every block.
    void WriteBlockStart();

    const std::string& ErrorText() const { return m_errorText; }

private:
    struct CCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    bool Open(const std::string& path);
    bool Close();
    void Fail(unsigned messageId, int error);

    std::unique_ptr<std::FILE, CCloser> m_file;
    std::string m_path;
    std::string m_errorText;
};
