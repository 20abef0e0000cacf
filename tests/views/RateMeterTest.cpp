// The receive rate over the last second from samples of the count, in a table of histories.
#include "views/CRateMeter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct CRateCase {
    const char* name;
    // (time, count) samples, then the moment and count asked about.
    std::vector<std::pair<std::int64_t, std::uint64_t>> samples;
    std::int64_t nowMs;
    std::uint64_t total;
    std::uint64_t rate;
};

TEST(RateMeterTest, TheBytesOfTheLastSecond)
{
    const CRateCase kCases[] = {
        {"no samples", {}, 0, 0, 0},
        {"a steady 1000 B/s",
         {{0, 0}, {250, 250}, {500, 500}, {750, 750}, {1000, 1000}},
         1250,
         1250,
         1000},
        {"within the first second: what came so far", {{0, 0}, {400, 300}}, 500, 400, 400},
        {"quiet for a second", {{0, 0}, {100, 5000}, {1200, 5000}}, 1300, 5000, 0},
        {"a burst after a long quiet stretch counts fully",
         {{0, 0}, {100, 0}, {200, 0}, {30000, 0}},
         30100,
         8000,
         8000},
        {"interpolated across the window's start", {{0, 0}, {2000, 2000}}, 2500, 2500, 1000},
        {"a count that started again", {{0, 900}, {500, 10}}, 1600, 10, 0},
    };
    for (const CRateCase& test : kCases) {
        SCOPED_TRACE(test.name);
        CRateMeter meter;
        for (const auto& [time, count] : test.samples)
            meter.AddSample(time, count);
        EXPECT_EQ(meter.Rate(test.nowMs, test.total), test.rate);
    }
}

TEST(RateMeterTest, SamplesCloserThanAStepAreNotKeptAndResetForgetsAll)
{
    CRateMeter meter;
    meter.AddSample(0, 0);
    for (std::int64_t t = 1; t < 100; ++t)
        meter.AddSample(t, 1000);
    // Only the first sample is kept: the 1000 bytes are spread over the 1050 ms since.
    EXPECT_EQ(meter.Rate(1050, 1000), 952u);
    meter.Reset();
    EXPECT_EQ(meter.Rate(1050, 1000), 0u) << "nothing known";
    meter.AddSample(1050, 1000);
    EXPECT_EQ(meter.Rate(3000, 1000), 0u);
}

} // namespace
