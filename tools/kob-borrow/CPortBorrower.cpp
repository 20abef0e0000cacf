// Borrowing a port for a command.
#include "tools/kob-borrow/CPortBorrower.h"

#include "platform/sys/CCommandChild.h"
#include "util/CInterProcCommPortBorrow.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <random>

namespace {

// Asks over a shared channel for a port, waits for the grant, runs the command and then gives the
// port back. The name block is locked first, because the query carries no port name and the name
// has to be read from there. Without a grant the command runs all the same.
constexpr int kSignalPollMs = 10;

void Tell(const std::string& text)
{
    std::fprintf(stderr, "kob-borrow: %s\n", text.c_str());
}

int Fail(const std::string& text)
{
    Tell(text);
    return CCommandChild::kStatusOwnFailure;
}

std::string NameBlockProblem(const CSharedNameBlock& block)
{
    const std::string name = "the name block /dev/shm" + block.GetName();
    switch (block.GetError()) {
    case CSharedNameBlock::EError::NotOwned: return name + " belongs to another user";
    case CSharedNameBlock::EError::OpenToOthers: return name + " is open to group or others";
    default: return name + " cannot be opened";
    }
}

} // namespace

int CPortBorrower::Run(const CBorrowOptions& options)
{
    CInterProcCommPortBorrow channel;
    CSharedNameBlock& block = channel.GetNameBlock();
    if (!block.IsOpen())
        return Fail(NameBlockProblem(block));
    // A name of exactly kReadSize bytes is refused too.
    if (options.m_port.size() >= CInterProcCommPortBorrow::kReadSize)
        return Fail("the port name is too long");
    // Another borrower's name stays in the block until it has given its port back.
    while (!block.TryLock())
        if (const int signal = CCommandChild::TakeSignal(kSignalPollMs * 5))
            return CCommandChild::StatusOfSignal(signal);

    bool granted = false;
    int endingSignal = 0;
    if (channel.IsChannelOpen()) {
        // The reply must repeat this value, so an answer to another query does not count as a
        // grant.
        const std::uint64_t value = std::random_device()();
        channel.ListenForReplies([&](const std::string&, std::uint64_t, std::uint64_t replied) {
            granted = granted || replied == value;
        });
        if (!channel.WritePortName(options.m_port))
            return Fail("cannot write the name block");
        channel.PostQuery(static_cast<std::uint64_t>(QCoreApplication::applicationPid()), value);
        // Sends the query before the wait begins.
        channel.Flush();
        if (options.m_bVerbose)
            Tell("asked for " + options.m_port);
        QElapsedTimer waited;
        // The timeout counts from here, so waiting for the lock does not use it up.
        waited.start();
        // processEvents delivers the reply and TakeSignal paces the loop. A timeout of 0 skips the
        // wait and leaves the port not granted.
        while (!granted && !endingSignal && waited.elapsed() < options.m_timeoutMs) {
            QCoreApplication::processEvents();
            endingSignal = CCommandChild::TakeSignal(kSignalPollMs);
        }
    }
    if (options.m_bVerbose)
        Tell(granted ? options.m_port + " is lent by a Kob3"
                     : "no Kob3 answered for " + options.m_port);
    // A signal during the wait ends the run without starting the command; a grant from the same
    // round is still returned below.
    const int status = endingSignal ? CCommandChild::StatusOfSignal(endingSignal)
                                    : CCommandChild::Run(options.m_command);
    if (granted) {
        // The command may have run another borrower meanwhile: the name is ours again.
        channel.WritePortName(options.m_port);
        channel.PostReturn();
        channel.Flush();
    }
    // Unlocked only after the return is sent, so the next borrower cannot replace the name before
    // that.
    block.Unlock();
    return status;
}
