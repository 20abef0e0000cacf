#pragma once
// A 128-bit identifier in the usual four parts, with its 36-character upper-case text form
// ("0123ABCD-4567-89AB-CDEF-0123456789AB").

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CGuid {
public:
    // A new random (version 4) identifier.
    static CGuid Create();

    std::string ToText() const;
    // Reads hex digits in either case: fields of at most 8, 4 and 4 digits and eight of at most
    // 2, with the hyphens of the text form. Only when all eleven convert is this replaced.
    bool Parse(std::string_view text);
    // Unset: the 32-bit part and both 16-bit parts are zero; the last 8 bytes do not count.
    bool IsNull() const { return m_data1 == 0 && m_data2 == 0 && m_data3 == 0; }

private:
    std::uint32_t m_data1 = 0;
    std::uint16_t m_data2 = 0;
    std::uint16_t m_data3 = 0;
    std::array<std::uint8_t, 8> m_data4{};
};
