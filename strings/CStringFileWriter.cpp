// Line output of string files through a replacing file.
#include "strings/CStringFileWriter.h"

#include "resources/ResourceIds.h"
#include "strings/StringFileFormat.h"

namespace {

// Collects the lines of a string file in memory and hands them in large pieces to a replacing
// file, which takes over the path only on Commit. Write runs the whole course: Open, header, the
// caller's blocks, end line, Close. The error text doubles as the failure flag: once it is set,
// WriteLine adds nothing and Close does not commit.
constexpr std::size_t kFlushBytes = 64 * 1024;

} // namespace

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
    m_buffer.clear();
    if (!m_file.Open(path)) {
        Fail(ResourceIds::kStringFileCreateError, m_file.LastError());
        return false;
    }
    return true;
}

void CStringFileWriter::WriteLine(std::string_view text)
{
    if (!m_errorText.empty())
        return;
    m_buffer += text;
    m_buffer += "\r\n";
    if (m_buffer.size() >= kFlushBytes)
        Flush();
}

void CStringFileWriter::WriteBlockStart()
{
    WriteLine({});
    WriteLine(kStringFileSeparator);
}

void CStringFileWriter::Flush()
{
    if (!m_file.Write(m_buffer.data(), m_buffer.size()))
        Fail(ResourceIds::kStringFileWriteError, m_file.LastError());
    m_buffer.clear();
}

bool CStringFileWriter::Close()
{
    // Lines below the flush limit are still in the buffer and must go out before Commit. The error
    // text is tested again afterwards because this last Flush can fail too.
    if (m_errorText.empty())
        Flush();
    if (m_errorText.empty() && !m_file.Commit())
        Fail(ResourceIds::kStringFileWriteError, m_file.LastError());
    return m_errorText.empty();
}

void CStringFileWriter::Fail(unsigned messageId, int error)
{
    if (m_errorText.empty())
        m_errorText = StringFileErrorText(messageId, m_path, error);
}
