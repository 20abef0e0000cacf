// Principles: the device is opened non-blocking and never blocks; waits are the callers'
// polls. Settings are applied, then read back; what the driver did not keep is an error.
// Ioctls a device does not implement (ENOTTY, EINVAL: a pseudo-terminal has no modem lines
// and no counters) mean "nothing to report", never a failure.
#include "platform/serial/CTermiosDevice.h"

#include "platform/serial/CommEvents.h"
#include "platform/serial/DcbTermios.h"
#include "platform/serial/Termios2.h"
#include "platform/serial/TtyIo.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <linux/serial.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

struct CTermiosDevice::COriginal {
    termios settings{};
};

namespace {

// Unix98 pseudo-terminal slaves, and the legacy BSD ones.
constexpr unsigned kFirstPtsMajor = 136;
constexpr unsigned kLastPtsMajor = 143;
constexpr unsigned kLegacyPtySlaveMajor = 3;

bool IsUnsupported(int error)
{
    return error == ENOTTY || error == EINVAL;
}

// ioctl with EINTR retried; 0 or the errno.
template <typename T>
int Ioctl(int fd, unsigned long request, T argument)
{
    while (::ioctl(fd, request, argument) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Ends a thread's TIOCMIWAIT: the handler does nothing, but without SA_RESTART the ioctl
// returns EINTR. The port library keeps this signal to itself.
int ModemWaitSignal()
{
    return SIGRTMIN + 5;
}

void IgnoreSignal(int) {}

// The handler once per process, and the signal let through on the calling thread (a thread
// inherits its creator's mask); false when either cannot be had.
bool AcceptModemWaitSignal()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = IgnoreSignal;
        sigemptyset(&action.sa_mask);
        return ::sigaction(ModemWaitSignal(), &action, nullptr) == 0;
    }();
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, ModemWaitSignal());
    return installed && ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr) == 0;
}

// How often an interrupt is sent again: it may come just before the thread enters the ioctl.
constexpr auto kInterruptRepeat = std::chrono::milliseconds(2);

} // namespace

CTermiosDevice::CTermiosDevice() = default;

CTermiosDevice::~CTermiosDevice()
{
    Close();
}

bool CTermiosDevice::Fail(int error)
{
    SetLastError(error);
    return false;
}

bool CTermiosDevice::Open(const std::string& path)
{
    Close();
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Fail(errno);
    CUniqueFd device(fd);

    auto original = std::make_unique<COriginal>();
    if (::tcgetattr(fd, &original->settings) != 0)
        return Fail(errno);
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return Fail(errno == EWOULDBLOCK ? EBUSY : errno);
    // Keeps out programs that do not use flock; root passes it, the flock still holds.
    if (const int error = Ioctl(fd, TIOCEXCL, nullptr); error != 0)
        return Fail(error);

    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        const unsigned deviceMajor = major(info.st_rdev);
        m_bPseudoTerminal = (deviceMajor >= kFirstPtsMajor && deviceMajor <= kLastPtsMajor) ||
                            deviceMajor == kLegacyPtySlaveMajor;
    }
    m_fd = std::move(device);
    m_pOriginal = std::move(original);
    StartLineState();
    SetLastError(0);
    return true;
}

void CTermiosDevice::Close()
{
    if (!m_fd)
        return;
    if (m_pOriginal)
        ::tcsetattr(m_fd.Get(), TCSANOW, &m_pOriginal->settings);
    Ioctl(m_fd.Get(), TIOCNXCL, nullptr);
    m_pOriginal.reset();
    m_fd.Reset();
}

bool CTermiosDevice::ApplyDcb(const CDcbRecord& dcb)
{
    if (!m_fd)
        return Fail(EBADF);
    termios wanted{};
    if (::tcgetattr(m_fd.Get(), &wanted) != 0)
        return Fail(errno);
    const termios before = wanted;
    if (!DcbToTermios(dcb, wanted)) {
        LatchErrors(kCeMode);
        return Fail(EINVAL);
    }
    int error = 0;
    while (::tcsetattr(m_fd.Get(), TCSANOW, &wanted) != 0) {
        if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    if (error == 0)
        SetBaudRate(m_fd.Get(), dcb.baudRate, error);

    // Read back: a driver may have refused a flag or replaced the rate.
    termios actual{};
    unsigned baud = 0;
    if (error == 0 && ::tcgetattr(m_fd.Get(), &actual) != 0)
        error = errno;
    if (error == 0 && !ReadBaudRate(m_fd.Get(), baud, error))
        error = error ? error : EIO;
    if (error == 0 && (!TermiosMatches(wanted, actual, m_bPseudoTerminal) ||
                       !BaudRateMatches(dcb.baudRate, baud)))
        error = EINVAL;
    if (error != 0) {
        // Leave the line as it was rather than half changed.
        ::tcsetattr(m_fd.Get(), TCSANOW, &before);
        if (error == EINVAL)
            LatchErrors(kCeMode);
        return Fail(error);
    }
    return ApplyLineControls(dcb);
}

// DTR and RTS as the DCB's control fields say; RTS stays with the driver under CRTSCTS.
bool CTermiosDevice::ApplyLineControls(const CDcbRecord& dcb)
{
    const bool dtrOn = dcb.DtrControl() != kLineControlOff;
    if (!SetModemLine(EModemLine::Dtr, dtrOn))
        return false;
    if (dcb.flags & kDcbOutxCtsFlow)
        return true;
    return SetModemLine(EModemLine::Rts, dcb.RtsControl() != kLineControlOff);
}

long CTermiosDevice::Read(void* buffer, std::size_t count)
{
    int error = 0;
    const long n = ReadTty(m_fd.Get(), buffer, count, error);
    if (n < 0)
        Fail(error);
    return n;
}

long CTermiosDevice::Write(const void* data, std::size_t count)
{
    int error = 0;
    const long n = WriteTty(m_fd.Get(), data, count, error);
    if (n < 0)
        Fail(error);
    return n;
}

bool CTermiosDevice::InQueueCount(int& count)
{
    if (const int error = Ioctl(m_fd.Get(), FIONREAD, &count); error != 0)
        return Fail(error);
    return true;
}

bool CTermiosDevice::OutQueueCount(int& count)
{
    if (const int error = Ioctl(m_fd.Get(), TIOCOUTQ, &count); error != 0)
        return Fail(error);
    return true;
}

bool CTermiosDevice::Purge(bool rx, bool tx)
{
    if (!rx && !tx)
        return true;
    const int queue = rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH);
    if (::tcflush(m_fd.Get(), queue) != 0)
        return Fail(errno);
    return true;
}

bool CTermiosDevice::SetModemLine(EModemLine line, bool on)
{
    const int bits = line == EModemLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    const int error = Ioctl(m_fd.Get(), on ? TIOCMBIS : TIOCMBIC, &bits);
    if (error == 0 || IsUnsupported(error))
        return true;
    return Fail(error);
}

bool CTermiosDevice::SetBreak(bool on)
{
    const int error = Ioctl(m_fd.Get(), on ? TIOCSBRK : TIOCCBRK, nullptr);
    if (error == 0 || IsUnsupported(error))
        return true;
    return Fail(error);
}

EModemWait CTermiosDevice::WaitModemChange()
{
    // Without a way to end it the wait could never be stopped.
    if (!AcceptModemWaitSignal())
        return EModemWait::Unsupported;
    {
        std::lock_guard lock(m_waitMutex);
        if (std::exchange(m_bWaitInterrupted, false))
            return EModemWait::Interrupted;
        m_bWaiting = true;
        m_waiter = ::pthread_self();
    }
    const int lines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RNG;
    const int error = ::ioctl(m_fd.Get(), TIOCMIWAIT, lines) == 0 ? 0 : errno;
    {
        std::lock_guard lock(m_waitMutex);
        m_bWaiting = false;
        m_waitEnded.notify_all();
        if (std::exchange(m_bWaitInterrupted, false))
            return EModemWait::Interrupted;
    }
    // Another signal may have ended the wait: a sample more costs less than a missed change.
    if (error == 0 || error == EINTR)
        return EModemWait::Changed;
    // The reason stays out of LastError(): it belongs to the calls of the port's other threads.
    return IsUnsupported(error) ? EModemWait::Unsupported : EModemWait::Failed;
}

void CTermiosDevice::InterruptModemWait()
{
    std::unique_lock lock(m_waitMutex);
    m_bWaitInterrupted = true;
    while (m_bWaiting) {
        // The waiter lives while it is marked waiting, so the signal always has a target.
        ::pthread_kill(m_waiter, ModemWaitSignal());
        m_waitEnded.wait_for(lock, kInterruptRepeat);
    }
}

ELineQuery CTermiosDevice::QueryModemLines(std::uint32_t& status)
{
    int lines = 0;
    const int error = Ioctl(m_fd.Get(), TIOCMGET, &lines);
    if (error != 0) {
        if (IsUnsupported(error))
            return ELineQuery::Unsupported;
        SetLastError(error);
        return ELineQuery::Failed;
    }
    status = 0;
    if (lines & TIOCM_CTS)
        status |= kMsCtsOn;
    if (lines & TIOCM_DSR)
        status |= kMsDsrOn;
    if (lines & TIOCM_RI)
        status |= kMsRingOn;
    if (lines & TIOCM_CD)
        status |= kMsRlsdOn;
    return ELineQuery::Done;
}

ELineQuery CTermiosDevice::QueryLineCounts(CLineCounts& counts)
{
    serial_icounter_struct icount{};
    const int error = Ioctl(m_fd.Get(), TIOCGICOUNT, &icount);
    if (error != 0) {
        if (IsUnsupported(error))
            return ELineQuery::Unsupported;
        SetLastError(error);
        return ELineQuery::Failed;
    }
    counts.ring = static_cast<std::uint32_t>(icount.rng);
    counts.frame = static_cast<std::uint32_t>(icount.frame);
    counts.overrun = static_cast<std::uint32_t>(icount.overrun);
    counts.parity = static_cast<std::uint32_t>(icount.parity);
    counts.brk = static_cast<std::uint32_t>(icount.brk);
    counts.bufferOverrun = static_cast<std::uint32_t>(icount.buf_overrun);
    counts.cts = static_cast<std::uint32_t>(icount.cts);
    counts.dsr = static_cast<std::uint32_t>(icount.dsr);
    counts.dcd = static_cast<std::uint32_t>(icount.dcd);
    return ELineQuery::Done;
}
