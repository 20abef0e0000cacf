// DCB fields to termios: raw bytes, CSIZE/PARENB/PARODD/CMSPAR/CSTOPB, CRTSCTS, IXON/IXOFF.
#include "platform/serial/DcbTermios.h"

#include <termios.h>

namespace {

// DcbToTermios clears these bits before it sets its own, and TermiosMatches compares the same set.
// A frame bit handled in one place but left out here would go unchecked.
constexpr tcflag_t kFrameFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kInputFlags = IXON | IXOFF | INPCK;
constexpr unsigned kBaudTolerancePercent = 3;

bool IsSupported(const CDcbRecord& dcb)
{
    if (dcb.baudRate == 0 || dcb.byteSize < 5 || dcb.byteSize > 8 || dcb.parity > kSpaceParity)
        return false;
    if (dcb.stopBits == kOne5StopBits && dcb.byteSize != 5)
        return false;
    if (dcb.stopBits == kTwoStopBits && dcb.byteSize == 5)
        return false;
    // The upper bound on stopBits belongs here because the two checks above only compare against
    // known values.
    return dcb.stopBits <= kTwoStopBits && dcb.RtsControl() != kRtsControlToggle;
}

tcflag_t SizeFlag(unsigned byteSize)
{
    switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    // Reached only for 8, since IsSupported has refused sizes outside 5 to 8 before this is
    // called.
    default: return CS8;
    }
}

tcflag_t ParityFlags(unsigned parity)
{
    switch (parity) {
    case kOddParity: return PARENB | PARODD;
    case kEvenParity: return PARENB;
    // With CMSPAR the parity bit is constant: PARODD makes it mark, its absence space.
    case kMarkParity: return PARENB | CMSPAR | PARODD;
    case kSpaceParity: return PARENB | CMSPAR;
    default: return 0;
    }
}

} // namespace

bool DcbToTermios(const CDcbRecord& dcb, termios& settings)
{
    if (!IsSupported(dcb))
        return false;
    ::cfmakeraw(&settings);
    // cfmakeraw sets 8 bits without parity but leaves PARODD, CMSPAR, CSTOPB and CRTSCTS as they
    // were, so old values must go first.
    settings.c_cflag &= ~kFrameFlags;
    settings.c_cflag |= CLOCAL | CREAD | SizeFlag(dcb.byteSize) | ParityFlags(dcb.parity);
    // One flag serves both 1.5 and 2 stop bits; IsSupported has already tied 1.5 to 5 data bits
    // and 2 to more.
    if (dcb.stopBits != kOneStopBit)
        settings.c_cflag |= CSTOPB;
    if (dcb.flags & kDcbOutxCtsFlow)
        settings.c_cflag |= CRTSCTS;
    settings.c_iflag &= ~kInputFlags;
    if ((dcb.flags & kDcbParityCheck) && dcb.parity != kNoParity)
        settings.c_iflag |= INPCK;
    if (dcb.flags & kDcbOutX)
        settings.c_iflag |= IXON;
    if (dcb.flags & kDcbInX)
        settings.c_iflag |= IXOFF;
    settings.c_cc[VSTART] = static_cast<cc_t>(dcb.xonChar);
    settings.c_cc[VSTOP] = static_cast<cc_t>(dcb.xoffChar);
    // With VMIN 0 an empty tty reads as end of file even without O_NONBLOCK's EAGAIN; with 1
    // an empty queue gives EAGAIN and end of file means the other side hung up.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return true;
}

bool TermiosMatches(const termios& wanted, const termios& actual, bool isPseudoTerminal)
{
    tcflag_t frame = kFrameFlags;
    if (isPseudoTerminal)
        frame &= ~(CSIZE | PARENB);
    // tcsetattr may succeed after applying only some settings, so the flags read back have to be
    // compared.
    return (wanted.c_cflag & frame) == (actual.c_cflag & frame) &&
           (wanted.c_iflag & kInputFlags) == (actual.c_iflag & kInputFlags) &&
           wanted.c_cc[VSTART] == actual.c_cc[VSTART] && wanted.c_cc[VSTOP] == actual.c_cc[VSTOP];
}

bool BaudRateMatches(unsigned wanted, unsigned actual)
{
    // The larger value comes first because an unsigned difference would wrap. For 115200 wanted
    // and 117647 reported, 2447 * 100 = 244700 is within 115200 * 3 = 345600.
    const unsigned long long difference = wanted > actual ? wanted - actual : actual - wanted;
    return difference * 100 <= static_cast<unsigned long long>(wanted) * kBaudTolerancePercent;
}
