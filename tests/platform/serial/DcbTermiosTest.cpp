// Line parameters to termios, and what counts as "kept" on read-back.
#include "platform/serial/DcbTermios.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace {

// The rate is fixed at 9600, so a case built here is accepted or refused for its frame alone. The
// casts only narrow the type: values such as 9 data bits or parity 5 pass through unchecked, which
// the refusal test relies on.
CDcbRecord Dcb(unsigned byteSize, unsigned parity, unsigned stopBits)
{
    CDcbRecord dcb;
    dcb.baudRate = 9600;
    dcb.byteSize = static_cast<std::uint8_t>(byteSize);
    dcb.parity = static_cast<std::uint8_t>(parity);
    dcb.stopBits = static_cast<std::uint8_t>(stopBits);
    return dcb;
}

TEST(DcbTermiosTest, FrameMapsToTheTermiosFlags)
{
    struct Case {
        unsigned byteSize, parity, stopBits;
        tcflag_t expected;
    };
    const Case cases[] = {
        {5, kNoParity, kOneStopBit, CS5},
        {6, kOddParity, kOneStopBit, CS6 | PARENB | PARODD},
        {7, kEvenParity, kTwoStopBits, CS7 | PARENB | CSTOPB},
        {8, kMarkParity, kOneStopBit, CS8 | PARENB | CMSPAR | PARODD},
        {8, kSpaceParity, kOneStopBit, CS8 | PARENB | CMSPAR},
        {5, kNoParity, kOne5StopBits, CS5 | CSTOPB},
    };
    // The mask also covers bits a case does not expect, so equality proves that they are clear.
    // For 7/even/two the result must be CS7, PARENB and CSTOPB, with PARODD, CMSPAR and CRTSCTS at
    // zero.
    constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.byteSize << "/" << c.parity << "/" << c.stopBits);
        termios settings{};
        // Set beforehand so that the last check of the loop passes only if the conversion clears
        // them.
        settings.c_lflag = ICANON | ECHO;
        ASSERT_TRUE(DcbToTermios(Dcb(c.byteSize, c.parity, c.stopBits), settings));
        EXPECT_EQ(settings.c_cflag & kFrame, c.expected);
        EXPECT_TRUE(settings.c_cflag & CLOCAL);
        EXPECT_TRUE(settings.c_cflag & CREAD);
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u) << "raw mode";
    }
}

TEST(DcbTermiosTest, CombinationsNoDriverCanDoAreRefusedUntouched)
{
    // This record and the next have a valid 8N1 frame and differ in one field, so the refusal can
    // come only from the RTS toggle or the zero rate.
    CDcbRecord toggle = Dcb(8, kNoParity, kOneStopBit);
    toggle.SetRtsControl(kRtsControlToggle);
    CDcbRecord zeroRate = Dcb(8, kNoParity, kOneStopBit);
    zeroRate.baudRate = 0;
    const CDcbRecord cases[] = {
        Dcb(8, kNoParity, kOne5StopBits),
        Dcb(6, kNoParity, kOne5StopBits),
        Dcb(5, kNoParity, kTwoStopBits),
        Dcb(4, kNoParity, kOneStopBit),
        Dcb(9, kNoParity, kOneStopBit),
        Dcb(8, 5, kOneStopBit),
        Dcb(8, kNoParity, 3),
        toggle,
        zeroRate,
    };
    for (const CDcbRecord& dcb : cases) {
        SCOPED_TRACE(testing::Message() << int(dcb.byteSize) << "/" << int(dcb.parity) << "/"
                                        << int(dcb.stopBits) << " rate " << dcb.baudRate);
        termios settings{};
        // A pattern unlike both a zeroed structure and the requested frames, so a partial write
        // before the refusal would show.
        settings.c_cflag = CS7 | PARENB;
        EXPECT_FALSE(DcbToTermios(dcb, settings));
        EXPECT_EQ(settings.c_cflag, tcflag_t(CS7 | PARENB));
    }
}

TEST(DcbTermiosTest, FlowControlAndCharacters)
{
    CDcbRecord dcb = Dcb(8, kEvenParity, kOneStopBit);
    dcb.flags = kDcbOutxCtsFlow | kDcbOutX | kDcbInX | kDcbParityCheck;
    dcb.xonChar = 0x11;
    dcb.xoffChar = 0x13;
    termios settings{};
    ASSERT_TRUE(DcbToTermios(dcb, settings));
    EXPECT_TRUE(settings.c_cflag & CRTSCTS);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | INPCK), tcflag_t(IXON | IXOFF | INPCK));
    EXPECT_EQ(settings.c_cc[VSTART], 0x11);
    EXPECT_EQ(settings.c_cc[VSTOP], 0x13);

    // RTS handshake alone is input flow control; it must not hold output on CTS.
    dcb.flags = 2u << kDcbRtsControlShift;
    // The settings still hold CRTSCTS, IXON, IXOFF and INPCK from the first call, so the
    // conversion must clear flags as well as set them.
    ASSERT_TRUE(DcbToTermios(dcb, settings));
    EXPECT_FALSE(settings.c_cflag & CRTSCTS);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | INPCK), 0u);
}

TEST(DcbTermiosTest, ReadBackComparison)
{
    termios wanted{};
    ASSERT_TRUE(DcbToTermios(Dcb(7, kEvenParity, kOneStopBit), wanted));
    termios forced = wanted;
    // Imitates what a pseudo-terminal does to the request: 7 bits with parity become 8 bits
    // without.
    forced.c_cflag = (forced.c_cflag & ~(CSIZE | PARENB)) | CS8;
    EXPECT_TRUE(TermiosMatches(wanted, wanted, false));
    EXPECT_FALSE(TermiosMatches(wanted, forced, false)) << "a UART that dropped parity";
    EXPECT_TRUE(TermiosMatches(wanted, forced, true)) << "a pseudo-terminal carries no frame";
    termios noMark = wanted;
    // The allowance for pseudo-terminals covers size and parity enable; a stop bit that was not
    // asked for is still a mismatch.
    noMark.c_cflag |= CSTOPB;
    EXPECT_FALSE(TermiosMatches(wanted, noMark, true));

    EXPECT_TRUE(BaudRateMatches(250000, 250000));
    // 10472 is 56 off, about 0.5 %, and passes; 9600 is 816 off, about 7.8 %, and does not.
    EXPECT_TRUE(BaudRateMatches(10416, 10472)) << "divisor rounding";
    EXPECT_FALSE(BaudRateMatches(10416, 9600)) << "fallback to a standard rate";
    EXPECT_FALSE(BaudRateMatches(4000000, 0));
}

} // namespace
