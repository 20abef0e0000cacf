// The line events a device's samples give, on a device whose line levels and change counters
// the test sets: a change is told once, also when it was counted on one side of a sample and
// seen in the levels on the other, and a pulse between two samples is told too.
#include "platform/serial/CSerialDevice.h"

#include "platform/serial/CommEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CScriptedDevice : public CSerialDevice {
public:
    CScriptedDevice() { StartLineState(); }

    bool Open(const std::string&) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    int Fd() const override { return -1; }
    bool ApplyDcb(const CDcbRecord&) override { return true; }
    long Read(void*, std::size_t) override { return 0; }
    long Write(const void*, std::size_t) override { return 0; }
    bool InQueueCount(int& count) override { return (count = 0, true); }
    bool OutQueueCount(int& count) override { return (count = 0, true); }
    bool Purge(bool, bool) override { return true; }
    bool SetModemLine(EModemLine, bool) override { return true; }
    bool SetBreak(bool) override { return true; }

    std::uint32_t status = 0;
    CLineCounts counts;
    int modemQueries = 0;

protected:
    ELineQuery QueryModemLines(std::uint32_t& lines) override
    {
        ++modemQueries;
        lines = status;
        return ELineQuery::Done;
    }
    ELineQuery QueryLineCounts(CLineCounts& now) override
    {
        now = counts;
        return ELineQuery::Done;
    }
};

std::uint32_t Sample(CScriptedDevice& device, ELineSample what = ELineSample::Full)
{
    CLineState state;
    EXPECT_TRUE(device.SampleLineState(0xFFFF, state, what));
    return state.events;
}

TEST(LineStateTest, EachChangeOfAModemLineIsToldOnce)
{
    struct Step {
        // Applied before the sample: the level of CTS and the changes counted for it.
        bool ctsOn;
        std::uint32_t counted;
        bool told;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a change counted and seen together", {{true, 1, true}, {true, 0, false}}},
        {"a pulse between two samples", {{false, 2, true}, {false, 0, false}}},
        // The level changed after the counters were read: the next counter read accounts for
        // the change the levels told already.
        {"seen first, counted at the next sample", {{true, 0, true}, {true, 1, false}}},
        {"a change, then a pulse", {{true, 1, true}, {true, 2, true}, {true, 0, false}}},
        {"counted, then seen, then a change", {{true, 0, true}, {false, 2, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedDevice device;
        for (const Step& step : c.steps) {
            device.status = step.ctsOn ? kMsCtsOn : 0;
            device.counts.cts += step.counted;
            EXPECT_EQ(Sample(device) & kEvCts, step.told ? kEvCts : 0u);
        }
    }
}

// A counter sample asks for the levels (a USB control transfer on some converters) only when
// the counters show that a line moved.
TEST(LineStateTest, ACounterSampleQueriesTheLevelsOnlyWhenALineMoved)
{
    CScriptedDevice device;
    const int queries = device.modemQueries;
    EXPECT_EQ(Sample(device, ELineSample::Counters), 0u);
    EXPECT_EQ(device.modemQueries, queries);

    device.status = kMsDsrOn;
    device.counts.dsr = 1;
    EXPECT_EQ(Sample(device, ELineSample::Counters), kEvDsr);
    EXPECT_EQ(device.modemQueries, queries + 1);

    // Counted by an error query in between: the next counter sample still asks for the levels.
    device.status = 0;
    device.counts.dsr = 2;
    std::uint32_t errors = 0;
    ASSERT_TRUE(device.ClearCommError(errors));
    EXPECT_EQ(device.modemQueries, queries + 1);
    EXPECT_EQ(Sample(device, ELineSample::Counters), kEvDsr);
    EXPECT_EQ(device.modemQueries, queries + 2);
}

} // namespace
