// Line input of string files on stdio, with a bounded line length.
#include "strings/CStringFileReader.h"

#include "resources/ResourceIds.h"
#include "strings/StringFileFormat.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

struct CCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

enum class ELineResult { Line, End, TooLong, Error };

// Reads one line without its LF and without a CR right before it.
ELineResult ReadLine(std::FILE* file, std::string& line)
{
    line.clear();
    int c;
    while ((c = getc_unlocked(file)) != EOF && c != '\n') {
        if (line.size() == kMaxStringFileLine)
            return ELineResult::TooLong;
        line.push_back(static_cast<char>(c));
    }
    if (c == EOF) {
        if (std::ferror(file))
            return ELineResult::Error;
        if (line.empty())
            return ELineResult::End;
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
    const std::unique_ptr<std::FILE, CCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        m_errorText = StringFileErrorText(ResourceIds::kStringFileOpenError, path, errno);
        return EResult::NotOpened;
    }
    bool headerRead = false;
    for (;;) {
        errno = 0;
        switch (ReadLine(file.get(), m_line)) {
        case ELineResult::End:
            return EResult::Read;
        case ELineResult::Error:
            m_errorText = StringFileErrorText(ResourceIds::kStringFileReadError, path, errno);
            return EResult::Stopped;
        case ELineResult::TooLong:
            m_errorText = StringFileErrorText(ResourceIds::kStringFileLineTooLong, path);
            return EResult::Stopped;
        case ELineResult::Line:
            break;
        }
        if (!headerRead) {
            headerRead = true;
            if (m_line != kStringFileHeader && m_line != kStringFileHeaderVersion1)
                return EResult::Read;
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
