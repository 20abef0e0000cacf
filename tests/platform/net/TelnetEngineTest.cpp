// The telnet engine against what a server may send: escapes cut by the end of a read,
// negotiation it must refuse or must not answer twice, and subnegotiations that are too long
// or never end.
#include "platform/net/CTelnetEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Telnet;
using Bytes = std::vector<std::uint8_t>;

// Keeps what the engine reports in order of arrival. The span's bytes are copied, so later checks
// do not depend on the engine's buffer still holding them.
class CRecordingListener final : public CTelnetListener {
public:
    void OnSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> data) override
    {
        subnegotiations.push_back({option, Bytes(data.begin(), data.end())});
    }
    void OnOptionChanged(std::uint8_t option, bool local, bool enabled) override
    {
        changes.push_back({option, local, enabled});
    }

    struct CSub {
        std::uint8_t option;
        Bytes data;
    };
    struct CChange {
        std::uint8_t option;
        bool local;
        bool enabled;
    };
    std::vector<CSub> subnegotiations;
    std::vector<CChange> changes;
};

// Feeds the bytes in reads of readSize bytes; the data bytes that come out.
Bytes Feed(CTelnetEngine& engine, Bytes bytes, std::size_t readSize)
{
    Bytes data;
    for (std::size_t at = 0; at < bytes.size(); at += readSize) {
        const std::size_t count = std::min(readSize, bytes.size() - at);
        // Receive() works in place: it moves the data bytes to the front of the chunk and returns
        // their number. For 'a', IAC, IAC, 'b' in one read it returns 3 and the chunk starts with
        // 'a', 0xFF, 'b'. This is why Feed takes its bytes by value.
        const std::size_t got = engine.Receive(bytes.data() + at, count);
        data.insert(data.end(), bytes.begin() + static_cast<long>(at),
                    bytes.begin() + static_cast<long>(at + got));
    }
    return data;
}

Bytes TakeOutput(CTelnetEngine& engine)
{
    // The pending bytes are copied before they are consumed, since consuming may invalidate the
    // view.
    const auto pending = engine.PendingOutput();
    Bytes output(pending.begin(), pending.end());
    engine.ConsumeOutput(output.size());
    return output;
}

TEST(TelnetEngineTest, DataComesOutWholeHoweverTheReadsCutIt)
{
    struct CCase {
        const char* what;
        Bytes wire;
        Bytes data;
    };
    const CCase cases[] = {
        {"plain", {'a', 'b', 0x00, 0x0D}, {'a', 'b', 0x00, 0x0D}},
        {"doubled IAC", {'a', kIac, kIac, 'b'}, {'a', 0xFF, 'b'}},
        {"IAC at the end", {'a', kIac}, {'a'}},
        {"commands without data",
         {'a', kIac, 241, 'b', kIac, 249, kIac, kSe, 'c'},
         {'a', 'b', 'c'}},
        {"negotiation inside", {'a', kIac, kWill, 77, 'b'}, {'a', 'b'}},
        {"subnegotiation inside",
         {'a', kIac, kSb, 77, 1, kIac, kIac, 2, kIac, kSe, 'b'},
         {'a', 'b'}},
    };
    for (const CCase& test : cases) {
        // Reads of one byte put a cut at every position, including between the two halves of a
        // doubled IAC; the last size delivers everything in one piece. The data must be the same
        // for each.
        for (const std::size_t readSize :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, test.wire.size()}) {
            SCOPED_TRACE(std::string(test.what) + ", reads of " + std::to_string(readSize));
            // The engine carries a half-read escape over to the next read, so each run needs a new
            // one. The "IAC at the end" row would otherwise spoil the run after it.
            CTelnetEngine engine;
            EXPECT_EQ(Feed(engine, test.wire, readSize), test.data);
        }
    }
}

TEST(TelnetEngineTest, OptionsNotAllowedAreRefusedAndAnsweredOnlyOnChange)
{
    CRecordingListener listener;
    CTelnetEngine engine(&listener);
    engine.AllowLocal(kOptionBinary);
    engine.AllowRemote(kOptionBinary);
    // A DO asks for our side and is refused with WONT; a WILL offers the server's side and is
    // refused with DONT. Echo is refused like the unknown options because this test has not
    // allowed it.
    Feed(engine, {kIac, kDo, 24, kIac, kWill, 31, kIac, kWill, kOptionEcho}, 64);
    EXPECT_EQ(TakeOutput(engine),
              (Bytes{kIac, kWont, 24, kIac, kDont, 31, kIac, kDont, kOptionEcho}));

    Feed(engine, {kIac, kDo, kOptionBinary, kIac, kWill, kOptionBinary}, 64);
    EXPECT_EQ(TakeOutput(engine), (Bytes{kIac, kWill, kOptionBinary, kIac, kDo, kOptionBinary}));
    EXPECT_TRUE(engine.IsLocalEnabled(kOptionBinary));
    EXPECT_TRUE(engine.IsRemoteEnabled(kOptionBinary));
    // Saying it again changes nothing and gets no answer, so no loop can start.
    Feed(engine, {kIac, kDo, kOptionBinary, kIac, kWill, kOptionBinary}, 64);
    EXPECT_TRUE(TakeOutput(engine).empty());
    // One change for the local and one for the remote side of binary. The three refusals before
    // them altered no state and were not reported.
    EXPECT_EQ(listener.changes.size(), 2u);

    // A request of ours is acknowledged, not answered.
    engine.AllowLocal(kOptionComPort);
    // The request itself sends the WILL, so the DO that follows is the server's agreement.
    // Answering it with another WILL could start a loop.
    engine.RequestLocal(kOptionComPort);
    EXPECT_EQ(TakeOutput(engine), (Bytes{kIac, kWill, kOptionComPort}));
    Feed(engine, {kIac, kDo, kOptionComPort}, 64);
    EXPECT_TRUE(TakeOutput(engine).empty());
    EXPECT_TRUE(engine.IsLocalEnabled(kOptionComPort));
    // Withdrawing an enabled option is a change again, so it gets one WONT, and the option then
    // counts as refused.
    Feed(engine, {kIac, kDont, kOptionComPort}, 64);
    EXPECT_EQ(TakeOutput(engine), (Bytes{kIac, kWont, kOptionComPort}));
    EXPECT_TRUE(engine.IsLocalRefused(kOptionComPort));
}

// A server that alternates WILL and WONT forever: every answer is due to one message of its
// own, and the queue of answers stays bounded when nobody takes them.
TEST(TelnetEngineTest, AWillWontStormGetsBoundedAnswersAndTheDataSurvives)
{
    CTelnetEngine engine;
    engine.AllowRemote(kOptionSuppressGoAhead);
    Bytes wire;
    Bytes expected;
    for (int i = 0; i < 100000; ++i) {
        // Alternates an allowed option, which really switches on and off, with option 99, which is
        // refused each time.
        const std::uint8_t option = i % 2 ? kOptionSuppressGoAhead : 99;
        // The data byte stays below 200 and so cannot be mistaken for IAC, 255. A round is 7 bytes
        // long, and as 4096 is not a multiple of 7, the reads cut the rounds at changing places.
        wire.insert(wire.end(),
                    {kIac, kWill, option, kIac, kWont, option, static_cast<std::uint8_t>(i % 200)});
        expected.push_back(static_cast<std::uint8_t>(i % 200));
    }
    EXPECT_EQ(Feed(engine, wire, 4096), expected);
    // Nothing takes the output during the storm, so the queue fills up. Answers beyond its
    // capacity are dropped and counted, while the received data stays complete.
    EXPECT_LE(engine.PendingOutput().size(), CTelnetEngine::kAnswerCapacity);
    EXPECT_GT(engine.DroppedOutput(), 0u);
}

TEST(TelnetEngineTest, LongAndEndlessSubnegotiationsAreSkippedWithinFixedBuffers)
{
    CRecordingListener listener;
    CTelnetEngine engine(&listener);
    // The doubled IAC inside stands for one data byte, so the listener gets {107, 0xFF}.
    Bytes wire = {kIac, kSb, kOptionComPort, 107, kIac, kIac, kIac, kSe};
    wire.insert(wire.end(), {kIac, kSb, kOptionComPort});
    // A megabyte is more than the engine keeps, so this subnegotiation is skipped whole and not
    // reported in part: the listener still has one entry. The data after its end must come
    // through, including the doubled IAC.
    wire.insert(wire.end(), 1 << 20, 0x41);
    wire.insert(wire.end(), {kIac, kSe, 'o', 'k', kIac, kIac});
    EXPECT_EQ(Feed(engine, wire, 4096), (Bytes{'o', 'k', 0xFF}));
    ASSERT_EQ(listener.subnegotiations.size(), 1u);
    EXPECT_EQ(listener.subnegotiations[0].data, (Bytes{107, 0xFF}));

    // One that never ends swallows what follows, until a command shows the server has
    // moved on.
    Bytes endless = {kIac, kSb, 5};
    endless.insert(endless.end(), 1 << 20, 0x42);
    // IAC WILL cannot occur inside a subnegotiation, so it ends the open one. The command itself
    // still counts and is refused with DONT 31, and 'x' is data again.
    endless.insert(endless.end(), {kIac, kWill, 31, 'x'});
    EXPECT_EQ(Feed(engine, endless, 1000), (Bytes{'x'}));
    EXPECT_EQ(TakeOutput(engine), (Bytes{kIac, kDont, 31}));
    EXPECT_EQ(listener.subnegotiations.size(), 1u);
}

TEST(TelnetEngineTest, SentDataAndSubnegotiationsDoubleEveryIac)
{
    const Bytes data = {1, 0xFF, 0xFF, 2};
    // Twice the input, which is the worst case: four bytes that are all 0xFF would become eight.
    // Here two are doubled, which makes six.
    std::uint8_t out[8];
    const std::size_t length = CTelnetEngine::EscapeData(data, out);
    EXPECT_EQ(Bytes(out, out + length), (Bytes{1, 0xFF, 0xFF, 0xFF, 0xFF, 2}));

    CTelnetEngine engine;
    // The 0xFF in the payload is doubled on the wire, while the IACs that frame the subnegotiation
    // stay single; otherwise the receiver would take the payload byte for the start of a command.
    const std::uint8_t rate[] = {1, 0x00, 0x00, 0xFF, 0x10};
    ASSERT_TRUE(engine.QueueSubnegotiation(kOptionComPort, rate));
    EXPECT_EQ(TakeOutput(engine),
              (Bytes{kIac, kSb, kOptionComPort, 1, 0, 0, 0xFF, 0xFF, 0x10, kIac, kSe}));
}

} // namespace
