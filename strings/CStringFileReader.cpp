// Line input of string files in large blocks, with a bounded line length.
#include "strings/CStringFileReader.h"

#include "platform/sys/CReadFile.h"
#include "resources/ResourceIds.h"
#include "strings/StringFileFormat.h"

#include <cstring>
#include <vector>

namespace {

enum class ELineResult { Line, End, TooLong, Error };

// The lines of an open file, read a block at a time.
class CLineInput {
public:
    explicit CLineInput(CReadFile& file) : m_file(file), m_block(kBlockBytes) {}

    // Reads one line without its LF and without a CR right before it. Lines that came in
    // before a failed read are still handed out; Error follows them.
    ELineResult ReadLine(std::string& line);

private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    CReadFile& m_file;
    std::vector<char> m_block;
    std::size_t m_next = 0;
    std::size_t m_end = 0;
    bool m_ended = false;
    bool m_failed = false;
};

ELineResult CLineInput::ReadLine(std::string& line)
{
    line.clear();
    for (;;) {
        if (m_next == m_end) {
            if (m_failed)
                return ELineResult::Error;
            if (m_ended) {
                if (line.empty())
                    return ELineResult::End;
                break;
            }
            m_next = 0;
            m_failed = !m_file.Read(m_block.data(), m_block.size(), m_end);
            // A short read that did not fail is the end of the file.
            m_ended = m_end < m_block.size();
            continue;
        }
        const char* const start = m_block.data() + m_next;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', m_end - m_next));
        const std::size_t length = lf ? static_cast<std::size_t>(lf - start) : m_end - m_next;
        if (line.size() + length > kMaxStringFileLine)
            return ELineResult::TooLong;
        line.append(start, length);
        m_next += length;
        if (lf) {
            ++m_next;
            break;
        }
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return ELineResult::Line;
}

} // namespace

CStringFileReader::EResult CStringFileReader::Read(const std::string& path,
                                                   const CLineParser& parser)
{
    m_errorText.clear();
    CReadFile file;
    if (!file.Open(path)) {
        m_errorText =
            StringFileErrorText(ResourceIds::kStringFileOpenError, path, file.LastError());
        return EResult::NotOpened;
    }
    CLineInput input(file);
    bool headerRead = false;
    for (;;) {
        switch (input.ReadLine(m_line)) {
        case ELineResult::End:
            if (headerRead)
                return EResult::Read;
            m_errorText = StringFileErrorText(ResourceIds::kNotAStringFile, path);
            return EResult::NoHeader;
        case ELineResult::Error:
            m_errorText =
                StringFileErrorText(ResourceIds::kStringFileReadError, path, file.LastError());
            return EResult::Stopped;
        case ELineResult::TooLong:
            m_errorText = StringFileErrorText(ResourceIds::kStringFileLineTooLong, path);
            return EResult::Stopped;
        case ELineResult::Line: break;
        }
        if (!headerRead) {
            headerRead = true;
            if (m_line != kStringFileHeader && m_line != kStringFileHeaderVersion1) {
                m_errorText = StringFileErrorText(ResourceIds::kNotAStringFile, path);
                return EResult::NoHeader;
            }
            continue;
        }
        if (m_line.empty() || m_line.front() == ';')
            continue;
        if (!parser(m_line)) {
            m_errorText = StringFileLineErrorText();
            return EResult::Stopped;
        }
    }
}
