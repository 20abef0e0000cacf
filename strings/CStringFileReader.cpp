// Line input of string files on stdio, with a bounded line length.
#include "strings/CStringFileReader.h"

#include "platform/sys/CUniqueFd.h"
#include "resources/ResourceIds.h"
#include "strings/StringFileFormat.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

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

// Opens path for reading if it is a regular file; nullptr with error set otherwise.
std::FILE* OpenRegularFile(const std::string& path, int& error)
{
    // Non-blocking, so that a FIFO without a writer cannot hang the open; a regular file
    // reads the same with or without the flag.
    CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        error = errno;
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        error = errno;
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd.Get(), "rb");
    if (!file) {
        error = errno;
        return nullptr;
    }
    fd.Release();
    return file;
}

} // namespace

CStringFileReader::EResult CStringFileReader::Read(const std::string& path,
                                                   const CLineParser& parser)
{
    m_errorText.clear();
    int error = 0;
    const std::unique_ptr<std::FILE, CCloser> file(OpenRegularFile(path, error));
    if (!file) {
        m_errorText = StringFileErrorText(ResourceIds::kStringFileOpenError, path, error);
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
