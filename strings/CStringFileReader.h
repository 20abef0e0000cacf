#pragma once
// The one reader of string files, for string groups and command center entries alike: checks
// the header line and hands every line that is neither empty nor a comment to a parser.
// Lines may end in CR LF or LF.

#include <functional>
#include <string>
#include <string_view>

class CStringFileReader {
public:
    // Returns false to end the read: the line asked for something the data cannot take.
    using CLineParser = std::function<bool(std::string_view line)>;

    enum class EResult {
        Read,      // every line was handed to the parser
        NoHeader,  // the first line is neither header line: nothing was read
        NotOpened, // nothing was read; also for a path that is not a regular file
        Stopped,   // a read error, a line too long or one the parser refused
    };

    // ErrorText tells why a read was not done (for NoHeader it names the file).
    EResult Read(const std::string& path, const CLineParser& parser);

    const std::string& ErrorText() const { return m_errorText; }

private:
    std::string m_line;
    std::string m_errorText;
};
