#pragma once
// Taking apart a "key = value" line of a string file.

#include <span>
#include <string>
#include <string_view>

// The value of a line: everything after the first "=", less one blank or tab right after it.
// False when the line has no "=" or nothing after the "=" and that one blank or tab; the entry
// the line names then keeps what it holds. lowered receives the whole line in lower case, for
// matching only.
bool SplitStringFileLine(std::string_view line, std::string_view& value, std::string& lowered);

// Matches text against a pattern in the manner of sscanf: a blank matches any run of blanks
// and tabs (also none), "%d" reads a decimal integer (blanks before it, a sign and leading
// zeros allowed; too large saturates), any other character itself. True as soon as all of
// numbers are read, whatever follows; numbers.size() is the number of "%d" in the pattern.
bool MatchStringFilePattern(std::string_view text, std::string_view pattern,
                            std::span<int> numbers);

// Whether word occurs in text after its first character.
bool ContainsAfterFirst(std::string_view text, std::string_view word);
