// C-style escape translation: the escape table, the four-character numeric forms, the capacity
// failure, and that nothing past the text is read.
#include "util/EscapeTranslation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;

// Translates with the callers' capacity of source length plus 10.
std::string Translate(const std::string& source)
{
    std::vector<unsigned char> output(source.size() + 11, 0xEE);
    std::size_t count = source.size() + 10;
    EXPECT_TRUE(TranslateEscapes(source, output.data(), count));
    EXPECT_EQ(output[count], 0) << "terminating zero";
    return std::string(output.begin(), output.begin() + count);
}

TEST(EscapeTranslationTest, Translations)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"A\\\\B", "A\\B"},
        {"\\r\\n", "\r\n"},
        {"\\a\\t\\v", "\a\t\v"},
        {"AT\\r", "AT\r"},
        // Unknown escapes keep the backslash and lose the character after it.
        {"\\b\\f\\e\\\"\\'\\?", "\\\\\\\\\\\\"},
        {"\\X41", "\\41"},
        // Hexadecimal: lower-case x, digits of either case, four characters wide.
        {"\\x1b", "\x1B"},
        {"\\x1B!", "\x1B!"},
        {"\\x41", "A"},
        {"\\x1G", "\x01"},
        {"\\x1GH", "\x01H"},
        {"\\xZ1", "\\Z1"},
        {"\\x", "\\"},
        {"\\x4", "\\4"},
        // Octal: up to three digits, four characters wide, modulo 256.
        {"\\101", "A"},
        {"\\0AB"s, "\0"s},
        {"\\0ABC"s, "\0C"s},
        {"\\777", "\xFF"},
        {"\\0335", "\x1B"
                   "5"},
        {"\\12", "\\2"},
        {"x\\", "x\\"},
        {"\\", "\\"},
        // The text ends at the first zero byte, also inside an escape's four characters.
        {"AB\0CD"s, "AB"},
        {"\\x4\0"
         "1"s,
         "\\4"},
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source);
        EXPECT_EQ(Translate(source), expected);
    }
}

TEST(EscapeTranslationTest, CapacityBelowTheSourceLengthFailsAndWritesNothing)
{
    const std::string source = "\\r\\nAT";
    std::vector<unsigned char> output(16, 0xEE);
    std::size_t count = source.size() - 1;
    EXPECT_FALSE(TranslateEscapes(source, output.data(), count));
    EXPECT_EQ(count, source.size());
    EXPECT_EQ(output, std::vector<unsigned char>(16, 0xEE));

    // Exactly the source length is enough, although the output is shorter.
    count = source.size();
    ASSERT_TRUE(TranslateEscapes(source, output.data(), count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(output.begin(), output.begin() + 5), "\r\nAT\0"s);
}

TEST(EscapeTranslationTest, EmptySourceGivesOneZeroByte)
{
    unsigned char output[2] = {0xEE, 0xEE};
    std::size_t count = 0;
    ASSERT_TRUE(TranslateEscapes(nullptr, 0, output, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(output[0], 0);
    EXPECT_EQ(output[1], 0xEE);
}

// Texts that end exactly at a page that may not be read: a look past the text would crash.
TEST(EscapeTranslationTest, NothingPastTheTextIsRead)
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    void* pages =
        ::mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    auto* guard = static_cast<unsigned char*>(pages) + pageSize;
    ASSERT_EQ(::mprotect(guard, pageSize, PROT_NONE), 0);

    const std::pair<std::string, std::string> cases[] = {{"\\", "\\"},    {"\\x", "\\"},
                                                         {"\\x4", "\\4"}, {"\\12", "\\2"},
                                                         {"\\x41", "A"},  {"abc", "abc"}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        unsigned char* source = guard - text.size();
        text.copy(reinterpret_cast<char*>(source), text.size());
        unsigned char output[16];
        std::size_t count = sizeof output - 1;
        ASSERT_TRUE(TranslateEscapes(source, text.size(), output, count));
        EXPECT_EQ(std::string(output, output + count), expected);
    }
    // Random escape-heavy texts of every short length, each ending at the guard page.
    std::mt19937 random(4711);
    const char alphabet[] = "\\\\x0179aAfFgGrnXz";
    for (int round = 0; round < 2000; ++round) {
        const std::size_t length = random() % 12;
        unsigned char* source = guard - length;
        for (std::size_t i = 0; i < length; ++i)
            source[i] = alphabet[random() % (sizeof alphabet - 1)];
        unsigned char output[16];
        std::size_t count = length;
        ASSERT_TRUE(TranslateEscapes(source, length, output, count));
        EXPECT_LE(count, length);
    }
    ::munmap(pages, 2 * pageSize);
}

} // namespace
