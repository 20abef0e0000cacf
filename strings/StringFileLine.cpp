// The common part of both string file line parsers.
#include "strings/StringFileLine.h"

#include <climits>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

void SkipBlanks(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}

// Moves pos past the blanks, the sign and the digits, also when it fails; number is written on
// success only.
bool ReadInteger(std::string_view text, std::size_t& pos, int& number)
{
    SkipBlanks(text, pos);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    const std::size_t firstDigit = pos;
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // Once value exceeds INT_MAX, further digits are consumed but no longer added, so value
        // cannot overflow. For "99999999999" it stops at 9999999999 after ten digits, the eleventh
        // is skipped and the result is INT_MAX.
        if (value <= INT_MAX)
            value = value * 10 + (text[pos] - '0');
    }
    if (pos == firstDigit)
        return false;
    if (negative)
        value = -value;
    number = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return true;
}

} // namespace

bool SplitStringFileLine(std::string_view line, std::string_view& value, std::string& lowered)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    std::size_t pos = equals + 1;
    // One blank at most is dropped, as further ones belong to the value: "a=  b" gives " b".
    if (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    if (pos == line.size())
        return false;
    // value points into the caller's line and is valid only as long as those characters are;
    // lowered is a copy of its own. Neither is touched when the function returns false.
    value = line.substr(pos);
    lowered.assign(line);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return true;
}

bool MatchStringFilePattern(std::string_view text, std::string_view pattern, std::span<int> numbers)
{
    std::size_t read = 0;
    std::size_t pos = 0;
    // The loop ends with the last number, so pattern text behind the last "%d" is not checked:
    // "s%d x" accepts "s12" for one number. Numbers read before a mismatch stay written.
    for (std::size_t i = 0; i < pattern.size() && read < numbers.size(); ++i) {
        if (pattern[i] == ' ') {
            SkipBlanks(text, pos);
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            ++i;
            if (!ReadInteger(text, pos, numbers[read]))
                return false;
            ++read;
        } else {
            if (pos >= text.size() || text[pos] != pattern[i])
                return false;
            ++pos;
        }
    }
    return read == numbers.size();
}

bool ContainsAfterFirst(std::string_view text, std::string_view word)
{
    // Starting at 1 leaves out a match at the very start: "ab" is found in "abab", at 2, but not
    // in "abc".
    return text.size() > 1 && text.find(word, 1) != std::string_view::npos;
}
