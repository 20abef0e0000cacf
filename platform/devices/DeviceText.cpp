// Device texts: two decoders feed one cleaner, so that both sources obey the same rules.
#include "platform/devices/DeviceText.h"

#include <utility>

namespace {

// Stands for everything that is not a character of its own: '?' in the text.
constexpr char32_t kInvalid = 0xFFFD;

// Collects the characters of one text into its cleaned form.
class CTextCleaner {
public:
    bool IsFull() const { return m_text.size() >= kMaxDeviceTextLength; }

    void Add(char32_t c)
    {
        if (c < 0x20 || c == ' ' || (c >= 0x7F && c <= 0x9F)) {
            if (!m_text.empty() && m_text.back() != ' ')
                m_text += ' ';
        } else {
            m_text += c > 0xFF ? '?' : static_cast<char>(c);
        }
    }

    std::string Finish()
    {
        while (!m_text.empty() && m_text.back() == ' ')
            m_text.pop_back();
        return std::move(m_text);
    }

private:
    std::string m_text;
};

// The character at text[i], moving i past it. A piece that is no UTF-8 comes back as kInvalid:
// a bad lead byte alone, or a good lead with the continuation bytes that fit it, up to the
// first byte that does not (which starts the next character).
char32_t NextUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80)
        return lead;
    int more = 0;
    char32_t value = 0;
    // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return kInvalid;
    }
    for (; more > 0; --more) {
        if (i >= text.size() || byte(i) < low || byte(i) > high)
            return kInvalid;
        value = (value << 6) | (byte(i++) & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

char32_t NextUtf16(std::span<const std::uint16_t> units, std::size_t& i)
{
    const char32_t unit = units[i++];
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit > 0xDBFF || i >= units.size() || units[i] < 0xDC00 || units[i] > 0xDFFF)
        return kInvalid;
    const char32_t low = units[i++];
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

} // namespace

std::string CleanDeviceText(std::string_view utf8)
{
    CTextCleaner cleaner;
    for (std::size_t i = 0; i < utf8.size() && !cleaner.IsFull();)
        cleaner.Add(NextUtf8(utf8, i));
    return cleaner.Finish();
}

std::string CleanDeviceTextUtf16(std::span<const std::uint16_t> units)
{
    CTextCleaner cleaner;
    for (std::size_t i = 0; i < units.size() && !cleaner.IsFull();)
        cleaner.Add(NextUtf16(units, i));
    return cleaner.Finish();
}
