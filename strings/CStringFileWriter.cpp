// Line output of string files on stdio.
#include "strings/CStringFileWriter.h"

#include "resources/ResourceIds.h"
#include "strings/StringFileFormat.h"

#include <cerrno>

bool CStringFileWriter::Write(const std::string& path,
                              const std::function<void(CStringFileWriter&)>& blocks)
{
    if (!Open(path))
        return false;
    WriteLine(kStringFileHeader);
    blocks(*this);
    WriteLine(kStringFileEnd);
    return Close();
}

bool CStringFileWriter::Open(const std::string& path)
{
    m_path = path;
    m_errorText.clear();
    m_file.reset(std::fopen(path.c_str(), "wb"));
    if (!m_file) {
        Fail(ResourceIds::kStringFileCreateError, errno);
        return false;
    }
    return true;
}

void CStringFileWriter::WriteLine(std::string_view text)
{
    if (!m_file || !m_errorText.empty())
        return;
    const bool written = text.empty()
                         || std::fwrite(text.data(), 1, text.size(), m_file.get()) == text.size();
    if (!written || std::fwrite("\r\n", 1, 2, m_file.get()) != 2)
        Fail(ResourceIds::kStringFileWriteError, errno);
}

void CStringFileWriter::WriteBlockStart()
{
    WriteLine({});
    WriteLine(kStringFileSeparator);
}

bool CStringFileWriter::Close()
{
    if (m_file) {
        // fclose flushes what stdio still buffers; that is where a full disk shows.
        const int result = std::fclose(m_file.release());
        if (result != 0 && m_errorText.empty())
            Fail(ResourceIds::kStringFileWriteError, errno);
    }
    return m_errorText.empty();
}

void CStringFileWriter::Fail(unsigned messageId, int error)
{
    if (m_errorText.empty())
        m_errorText = StringFileErrorText(messageId, m_path, error);
}
