// Device texts from both sources come out printable and bounded, whatever the device sent.
#include "platform/devices/DeviceText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DeviceTextTest, Utf8IsCleanedAndBounded)
{
    const struct {
        std::string raw;
        std::string clean;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"USB Serial Port", "USB Serial Port"},
        {"a \t\r\n b", "a b"},
        {"caf\xc3\xa9 \xc2\xb5", "caf\xe9 \xb5"}, // UTF-8 within Latin-1
        {"\xe2\x82\xac 5", "? 5"},                // beyond Latin-1
        {"\xf0\x9f\x98\x80!", "?!"},              // four bytes, one character
        {"\x1b[2JScanner", "[2JScanner"},         // a terminal escape loses its ESC
        {"x\xc2\x85y\xc2\x9b", "x y"},            // C1 controls, NEL and CSI
        {"del\x7fte", "del te"},
        {std::string("a\0b", 3), "a b"},
        // What is no UTF-8 is not decoded: overlong NUL and line feed, a surrogate, values
        // beyond U+10FFFF, stray and cut sequences, Latin-1 bytes.
        {"a\xc0\x80"
         "b",
         "a??b"},
        {"a\xc0\x8a"
         "b",
         "a??b"},
        {"\xe0\x80\x8a", "???"},
        {"\xed\xa0\x80", "???"},
        {"\xf4\x90\x80\x80", "????"},
        {"\xf8\x88\x80\x80\x80", "?????"},
        {"\x80x\xc3(", "?x?("},
        {"ab\xe2\x82", "ab?"},
        {"\xe9t\xe9", "?t?"},
        {std::string(200, 'z'), std::string(kMaxDeviceTextLength, 'z')},
        // The bound counts what is kept; blanks at the cut are trimmed.
        {std::string(300, '\n') + "end", "end"},
        {std::string(kMaxDeviceTextLength - 1, 'z') + " tail",
         std::string(kMaxDeviceTextLength - 1, 'z')},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.raw));
        EXPECT_EQ(CleanDeviceText(test.raw), test.clean);
    }
}

TEST(DeviceTextTest, Utf16IsCleanedAndBounded)
{
    const struct {
        std::vector<std::uint16_t> units;
        std::string clean;
    } cases[] = {
        {{}, ""},
        {{'S', 0x00FC, 0x20AC, 'x'}, "S\xfc?x"},
        // A pair is one character, a lone surrogate of either half another.
        {{0xD83D, 0xDE00, 0xDC00, 'x', 0xD800}, "??x?"},
        {{'a', 0x0000, 'b', 0x001B, '[', '2', 'J', 0x009B, 'c'}, "a b [2J c"},
        {{0x0000, 0x0000, 'z', 0x0000}, "z"},
        {std::vector<std::uint16_t>(200, 'q'), std::string(kMaxDeviceTextLength, 'q')},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.units));
        EXPECT_EQ(CleanDeviceTextUtf16(test.units), test.clean);
    }
}

} // namespace
