#pragma once
// The rate of a growing byte count over the last second, from samples of the count taken
// now and then (each pane update): the bytes since the count of a second ago, which is
// interpolated between the samples around that moment.

#include <array>
#include <cstddef>
#include <cstdint>

class CRateMeter {
public:
    static constexpr std::int64_t kWindowMs = 1000;
    // Samples closer together than this are not kept: the ring covers more than the window.
    static constexpr std::int64_t kSampleStepMs = 100;

    // Keeps the count at the time when the last kept sample is at least a step old.
    void AddSample(std::int64_t nowMs, std::uint64_t total);
    // Bytes per second over the last second, up to now; without a sample that old, the bytes
    // since the oldest one.
    std::uint64_t Rate(std::int64_t nowMs, std::uint64_t total) const;
    void Reset() { m_count = 0; }

private:
    struct CSample {
        std::int64_t timeMs = 0;
        std::uint64_t total = 0;
    };
    static constexpr std::size_t kSlots = kWindowMs / kSampleStepMs + 2;

    // The sample kept age samples ago, 1 the newest; age at most m_count.
    const CSample& At(std::size_t age) const { return m_samples[(m_next + kSlots - age) % kSlots]; }

    std::array<CSample, kSlots> m_samples{};
    std::size_t m_next = 0;
    std::size_t m_count = 0;
};
