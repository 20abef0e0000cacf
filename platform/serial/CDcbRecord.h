/*
 * Keeps the yes/no settings and two two-bit control fields packed in one flag word, read and
 * written by mask and shift, beside plain members for the rest. CTermiosDevice::ApplyDcb takes
 * such a record, programs the line from it and then sets DTR and RTS from the control fields. The
 * record checks no value itself: a combination that cannot be done shows up when it is applied.
 */
#pragma once
// The line parameters of a serial port as one record: rate, frame, flow control and the
// XON/XOFF characters, with the flag word the port settings are stored in.

#include <cstdint>

// Bits of CDcbRecord::flags.
inline constexpr std::uint32_t kDcbBinary = 0x0001;
inline constexpr std::uint32_t kDcbParityCheck = 0x0002;
inline constexpr std::uint32_t kDcbOutxCtsFlow = 0x0004;
inline constexpr std::uint32_t kDcbOutxDsrFlow = 0x0008;
inline constexpr std::uint32_t kDcbDtrControlMask = 0x0030;
inline constexpr std::uint32_t kDcbDsrSensitivity = 0x0040;
inline constexpr std::uint32_t kDcbOutX = 0x0100;
inline constexpr std::uint32_t kDcbInX = 0x0200;
inline constexpr std::uint32_t kDcbRtsControlMask = 0x3000;

inline constexpr unsigned kDcbDtrControlShift = 4;
inline constexpr unsigned kDcbRtsControlShift = 12;

// Values of the two-bit DTR and RTS control fields.
inline constexpr unsigned kLineControlOff = 0;
inline constexpr unsigned kLineControlOn = 1;
inline constexpr unsigned kLineControlHandshake = 2;
// ApplyLineControls compares with kLineControlOff alone, so this value raises RTS just as
// kLineControlOn does.
inline constexpr unsigned kRtsControlToggle = 3;

// CDcbRecord::parity
inline constexpr std::uint8_t kNoParity = 0;
inline constexpr std::uint8_t kOddParity = 1;
inline constexpr std::uint8_t kEvenParity = 2;
inline constexpr std::uint8_t kMarkParity = 3;
inline constexpr std::uint8_t kSpaceParity = 4;

// CDcbRecord::stopBits
inline constexpr std::uint8_t kOneStopBit = 0;
inline constexpr std::uint8_t kOne5StopBits = 1;
inline constexpr std::uint8_t kTwoStopBits = 2;

struct CDcbRecord {
    std::uint32_t length = 28;
    std::uint32_t baudRate = 0;
    std::uint32_t flags = 0;
    std::uint16_t xonLim = 0;
    std::uint16_t xoffLim = 0;
    std::uint8_t byteSize = 0;
    std::uint8_t parity = 0;
    std::uint8_t stopBits = 0;
    char xonChar = 0;
    char xoffChar = 0;
    char errorChar = 0;
    char eofChar = 0;
    char evtChar = 0;

    unsigned DtrControl() const noexcept
    {
        return (flags & kDcbDtrControlMask) >> kDcbDtrControlShift;
    }
    unsigned RtsControl() const noexcept
    {
        return (flags & kDcbRtsControlMask) >> kDcbRtsControlShift;
    }
    // The mask cuts control to its low two bits, so neighbouring flags stay untouched: 2 is stored
    // as 0x0020, while 5 ends up as 1.
    void SetDtrControl(unsigned control) noexcept
    {
        flags =
            (flags & ~kDcbDtrControlMask) | ((control << kDcbDtrControlShift) & kDcbDtrControlMask);
    }
    void SetRtsControl(unsigned control) noexcept
    {
        flags =
            (flags & ~kDcbRtsControlMask) | ((control << kDcbRtsControlShift) & kDcbRtsControlMask);
    }

    // Compares the whole flag word and length too, so records that differ in one unnamed flag bit
    // are unequal.
    bool operator==(const CDcbRecord&) const = default;
};
