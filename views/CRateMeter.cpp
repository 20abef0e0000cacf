// Sampling, and the count a second ago interpolated between the samples around that moment.
#include "views/CRateMeter.h"

void CRateMeter::AddSample(std::int64_t nowMs, std::uint64_t total)
{
    if (m_count > 0) {
        const CSample& last = At(1);
        // A smaller count means the count started again: older samples mean nothing now.
        if (total < last.total) {
            m_count = 0;
        } else if (total == last.total && m_count >= 2 && At(2).total == total) {
            // A quiet stretch needs only its ends: the later one moves on, so the count of any
            // moment within it is known.
            m_samples[(m_next + kSlots - 1) % kSlots].timeMs = nowMs;
            return;
        } else if (nowMs - last.timeMs < kSampleStepMs) {
            return;
        }
    }
    m_samples[m_next] = {nowMs, total};
    m_next = (m_next + 1) % kSlots;
    if (m_count < kSlots)
        ++m_count;
}

std::uint64_t CRateMeter::Rate(std::int64_t nowMs, std::uint64_t total) const
{
    const std::int64_t windowStart = nowMs - kWindowMs;
    // The sample after the window's start (or now itself), walking back from the newest.
    CSample later{nowMs, total};
    for (std::size_t age = 1; age <= m_count; ++age) {
        const CSample& sample = At(age);
        if (sample.total > later.total)
            return 0;
        if (sample.timeMs <= windowStart) {
            // The bytes between the two samples came evenly over their span.
            const std::int64_t span = later.timeMs - sample.timeMs;
            const std::uint64_t between = later.total - sample.total;
            const auto inWindow = static_cast<std::uint64_t>(later.timeMs - windowStart);
            const std::uint64_t part =
                span > 0 ? between * inWindow / static_cast<std::uint64_t>(span) : 0;
            return total - later.total + part;
        }
        later = sample;
    }
    // No sample a second old: what came since the oldest one.
    return total - later.total;
}
