// String descriptors as devices send them, lies included, become clean texts.
#include "platform/hid/UsbStringDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The length byte and the bytes received both limit the text, and only whole 16-bit units count.
// With a length byte of 4, two bytes follow the header, giving "o"; with 5, the lone 'k' is
// dropped. Neighbouring control characters, 0 and 0x1B, become a single space.
TEST(UsbStringDescriptorTest, TheTextIsWhatCameAndIsCleaned)
{
    const struct {
        const char* what;
        std::vector<std::uint8_t> received;
        bool ok;
        std::string text;
    } cases[] = {
        {"plain", {10, 3, 'P', 0, 'O', 0, 'S', 0, 0xFC, 0}, true, "POS\xfc"},
        {"controls", {14, 3, 'a', 0, 0, 0, 0x1B, 0, '[', 0, 0x9B, 0, 'b', 0}, true, "a [ b"},
        {"bLength beyond what came", {255, 3, 'o', 0, 'k', 0}, true, "ok"},
        {"bLength short of what came", {4, 3, 'o', 0, 'k', 0}, true, "o"},
        {"odd length", {5, 3, 'o', 0, 'k'}, true, "o"},
        {"empty", {2, 3}, true, ""},
        {"not a string descriptor", {6, 1, 'o', 0, 'k', 0}, false, ""},
        {"too short", {2}, false, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Starts non-empty so that the refused rows prove the text is cleared, not left as it was.
        std::string text = "old";
        EXPECT_EQ(TextOfStringDescriptor(test.received, text), test.ok);
        EXPECT_EQ(text, test.text);
    }
}

} // namespace
