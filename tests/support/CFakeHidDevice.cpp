// The fake HID device's shared state and the handle class that exposes it as a CHidDevice.
#include "tests/support/CFakeHidDevice.h"

#include "platform/devices/DeviceText.h"
#include "platform/hid/CHidOpener.h"
#include "platform/sys/CEvent.h"
#include "platform/sys/Wait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

using CReport = CFakeHidDevice::CReport;
using CClock = std::chrono::steady_clock;

// The one device that the fake and its handles share through a shared_ptr. The test side scripts
// it through CFakeHidDevice, the code under test reads and writes it through CFakeHidHandle, and
// the two may run on different threads, so fields are touched only with lock held. Waiting goes
// two ways: a reader sleeps on the readable event, because it must also watch the caller's stop
// event, while a waiting test sleeps on the condition variable.
struct CFakeHidDevice::CState {
    mutable std::mutex lock;
    // Notified when a read is about to block and when an output report is recorded, the two things
    // a test can wait for.
    mutable std::condition_variable changed;

    CReport descriptor;
    CHidAttributes attributes;
    std::string product;
    std::string serial;
    std::map<int, std::string> indexedStrings;
    std::string interfaceNumber;

    std::deque<CReport> input;
    // Readable while input is queued or the device is gone, so a reader's poll wakes up.
    CEvent readable;
    // Reads that found nothing queued and are waiting or about to wait.
    int blockedReaders = 0;
    // 0 while the device is plugged in, otherwise the errno that I/O on the handles reports.
    int goneError = 0;
    int openCount = 0;

    std::vector<CReport> output;
    int writeError = 0;

    std::map<std::uint8_t, CReport> featureAnswers;
    int featureReadError = 0;
    int featureWriteError = 0;
    std::vector<CReport> featuresSet;
    std::vector<std::pair<std::uint8_t, std::size_t>> featureReadsAsked;
    int requestedInputBuffers = 0;

    // Call with lock held after each change of input or goneError. The event is a level, not a
    // pulse: it stays set while there is something to find, so a reader that checks the state just
    // before the change and waits just after it still wakes.
    void UpdateReadable()
    {
        if (!input.empty() || goneError != 0)
            readable.Set();
        else
            readable.Reset();
    }
};

namespace {

using CState = CFakeHidDevice::CState;

CIoResult Done(std::size_t length)
{
    return {EIoOutcome::Done, length, 0};
}

CIoResult Gone(int error)
{
    return {EIoOutcome::Gone, 0, error};
}

// Keeps no device state of its own, so what the test sets later also shows on handles that are
// already open. After Vanish the I/O calls answer Gone, while the text getters do not look at
// goneError and still give their texts.
class CFakeHidHandle final : public CHidDevice {
public:
    explicit CFakeHidHandle(std::shared_ptr<CState> state) : m_state(std::move(state)) {}

    CIoResult GetAttributes(CHidAttributes& attributes) override
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->goneError)
            return Gone(m_state->goneError);
        attributes = m_state->attributes;
        return Done(0);
    }

    CIoResult GetReportDescriptor(std::vector<std::uint8_t>& descriptor) override
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->goneError)
            return Gone(m_state->goneError);
        descriptor = m_state->descriptor;
        return Done(descriptor.size());
    }

    // The source is passed by reference and first read inside the helper under the lock. The mutex
    // is not recursive, so these getters must not take it themselves.
    bool GetProductString(std::string& text) override { return DeviceText(m_state->product, text); }
    bool GetSerialNumberString(std::string& text) override
    {
        return DeviceText(m_state->serial, text);
    }
    // An index that was never set, an empty text and a text that is empty once cleaned all give
    // false with text emptied.
    bool GetIndexedString(int index, std::string& text) override
    {
        std::lock_guard guard(m_state->lock);
        const auto found = m_state->indexedStrings.find(index);
        text =
            found == m_state->indexedStrings.end() ? std::string() : CleanDeviceText(found->second);
        return !text.empty();
    }

    bool GetInterfaceNumber(std::string& text) override
    {
        return Text(m_state->interfaceNumber, text);
    }

    // The count is recorded even when it is refused: 0 returns false, yet RequestedInputBuffers
    // then gives 0.
    bool SetInputBufferCount(int count) override
    {
        std::lock_guard guard(m_state->lock);
        m_state->requestedInputBuffers = count;
        return count > 0;
    }

    // Each round looks at the queue under the lock and waits without it, so the test can push or
    // vanish meanwhile. The queue comes before any wait, so a timeout of 0 still returns a report
    // that is already there. A report longer than the buffer is cut and its rest is lost: 10 bytes
    // read into 8 give Done(8), and the next read starts with the next report.
    CIoResult ReadInputReport(std::span<std::uint8_t> buffer, const CEvent& stop,
                              int timeoutMs) override
    {
        if (buffer.empty())
            return {EIoOutcome::Failed, 0, EINVAL};
        const auto deadline = CClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            {
                std::lock_guard guard(m_state->lock);
                if (!m_state->input.empty()) {
                    const CReport report = std::move(m_state->input.front());
                    m_state->input.pop_front();
                    // Taking the last report has to reset the event, or the next read on the empty
                    // queue would spin instead of sleeping.
                    m_state->UpdateReadable();
                    const std::size_t length = std::min(report.size(), buffer.size());
                    std::copy_n(report.begin(), length, buffer.begin());
                    return Done(length);
                }
                if (m_state->goneError)
                    return Gone(m_state->goneError);
                // Counted under the same lock that saw the queue empty, so a test that sees the
                // count knows this read found nothing.
                ++m_state->blockedReaders;
            }
            m_state->changed.notify_all();
            int waitMs = -1;
            if (timeoutMs >= 0) {
                // The deadline is fixed once for all rounds, so a wake that brings no report does
                // not restart the timeout. Rounding up avoids a busy loop at the end: with 0.4 ms
                // left the wait is 1 ms, not 0. A negative timeoutMs skips this and keeps -1, with
                // no deadline.
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - CClock::now());
                waitMs = static_cast<int>(std::max<long long>(left.count(), 0));
            }
            // The order matters: index 0 is taken below to mean stop.
            const CWaitItem items[] = {CWaitItem::Of(stop), CWaitItem::Of(m_state->readable)};
            const CWaitResult waited = WaitForAny(items, waitMs);
            {
                // Undone before the outcome is looked at, so every way out of the wait leaves the
                // count right.
                std::lock_guard guard(m_state->lock);
                --m_state->blockedReaders;
            }
            if (waited.outcome == EWaitOutcome::Timeout)
                return {EIoOutcome::Timeout};
            if (waited.outcome == EWaitOutcome::Failed)
                return {EIoOutcome::Failed, 0, waited.error};
            // Otherwise the readable event woke the read. That is only a hint, since another
            // reader may have taken the report, so the loop checks the state again.
            if (waited.index == 0)
                return {EIoOutcome::Stopped};
        }
    }

    // Completes at once, so the stop event and the timeout are unused. A device that is gone wins
    // over an error from FailWrites, and a failed report is not recorded.
    CIoResult WriteOutputReport(std::span<const std::uint8_t> report, const CEvent&, int) override
    {
        {
            std::lock_guard guard(m_state->lock);
            if (m_state->goneError)
                return Gone(m_state->goneError);
            if (m_state->writeError)
                return {EIoOutcome::Failed, 0, m_state->writeError};
            m_state->output.emplace_back(report.begin(), report.end());
        }
        m_state->changed.notify_all();
        return Done(report.size());
    }

    CIoResult SetFeature(std::span<const std::uint8_t> report) override
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->goneError)
            return Gone(m_state->goneError);
        if (m_state->featureWriteError)
            return {EIoOutcome::Failed, 0, m_state->featureWriteError};
        m_state->featuresSet.emplace_back(report.begin(), report.end());
        return Done(report.size());
    }

    // Byte 0 of the buffer names the report on the way in and is overwritten by the answer. A
    // 3-byte answer in an 8-byte buffer gives Done(3) and leaves the last 5 bytes as they were.
    CIoResult GetFeature(std::span<std::uint8_t> buffer) override
    {
        if (buffer.empty())
            return {EIoOutcome::Failed, 0, EINVAL};
        std::lock_guard guard(m_state->lock);
        // Recorded before the checks, so attempts that fail are listed too.
        m_state->featureReadsAsked.emplace_back(buffer[0], buffer.size());
        if (m_state->goneError)
            return Gone(m_state->goneError);
        if (m_state->featureReadError)
            return {EIoOutcome::Failed, 0, m_state->featureReadError};
        const auto found = m_state->featureAnswers.find(buffer[0]);
        if (found == m_state->featureAnswers.end())
            return {EIoOutcome::Failed, 0, EPIPE};
        const std::size_t length = std::min(found->second.size(), buffer.size());
        std::copy_n(found->second.begin(), length, buffer.begin());
        return Done(length);
    }

private:
    bool Text(const std::string& source, std::string& text) const
    {
        std::lock_guard guard(m_state->lock);
        text = source;
        return !text.empty();
    }

    // What the device sent, cleaned on the way in as the hidraw device cleans its sysfs texts.
    bool DeviceText(const std::string& source, std::string& text) const
    {
        std::lock_guard guard(m_state->lock);
        text = CleanDeviceText(source);
        return !text.empty();
    }

    std::shared_ptr<CState> m_state;
};

} // namespace

CFakeHidDevice::CFakeHidDevice(CReport reportDescriptor) : m_state(std::make_shared<CState>())
{
    m_state->descriptor = std::move(reportDescriptor);
}

// The opener set by ServeAt holds a plain pointer to this object, so it must be replaced before
// the object goes.
CFakeHidDevice::~CFakeHidDevice()
{
    if (m_serving)
        CHidOpener::Replace({});
    // Handles still held see a device that is gone.
    Vanish();
}

void CFakeHidDevice::SetAttributes(const CHidAttributes& attributes)
{
    std::lock_guard guard(m_state->lock);
    m_state->attributes = attributes;
}

void CFakeHidDevice::SetProductString(std::string text)
{
    std::lock_guard guard(m_state->lock);
    m_state->product = std::move(text);
}

void CFakeHidDevice::SetSerialNumberString(std::string text)
{
    std::lock_guard guard(m_state->lock);
    m_state->serial = std::move(text);
}

void CFakeHidDevice::SetIndexedString(int index, std::string text)
{
    std::lock_guard guard(m_state->lock);
    m_state->indexedStrings[index] = std::move(text);
}

void CFakeHidDevice::SetInterfaceNumber(std::string text)
{
    std::lock_guard guard(m_state->lock);
    m_state->interfaceNumber = std::move(text);
}

// A vanished device answers ENOENT whatever error Vanish was given, as its node no longer exists.
// Only successful opens are counted, and closing a handle does not lower the count.
std::unique_ptr<CHidDevice> CFakeHidDevice::Open(int& error)
{
    std::lock_guard guard(m_state->lock);
    if (m_state->goneError) {
        error = ENOENT;
        return nullptr;
    }
    error = 0;
    ++m_state->openCount;
    return std::make_unique<CFakeHidHandle>(m_state);
}

// The opener captures this, which the destructor relies on m_serving to undo. A second call
// replaces the first path.
void CFakeHidDevice::ServeAt(std::string path)
{
    m_serving = true;
    CHidOpener::Replace([this, path = std::move(path)](const std::string& asked, EHidAccess,
                                                       int& error) -> std::unique_ptr<CHidDevice> {
        if (asked != path) {
            error = ENOENT;
            return nullptr;
        }
        return Open(error);
    });
}

int CFakeHidDevice::OpenCount() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->openCount;
}

// Reports pushed while the device is gone are dropped, so none is waiting when it reappears.
void CFakeHidDevice::PushInputReport(CReport report)
{
    std::lock_guard guard(m_state->lock);
    if (m_state->goneError)
        return;
    m_state->input.push_back(std::move(report));
    m_state->UpdateReadable();
}

// Both conditions are needed: just after a push the woken reader is still counted as blocked,
// although it is about to return with that report.
bool CFakeHidDevice::WaitForBlockedRead(int timeoutMs) const
{
    std::unique_lock guard(m_state->lock);
    return m_state->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] {
        return m_state->blockedReaders > 0 && m_state->input.empty();
    });
}

// Setting the event wakes the waiting reads, which loop, find goneError and return it. It stays
// set until Reappear, so no reader misses it for being late.
void CFakeHidDevice::Vanish(int error)
{
    std::lock_guard guard(m_state->lock);
    m_state->goneError = error;
    m_state->input.clear();
    m_state->UpdateReadable();
}

// Handles opened before the unplug work again as well. A read that has not yet looked at the state
// since Vanish just goes on waiting, so a test that wants it to end as gone must let it return
// first.
void CFakeHidDevice::Reappear()
{
    std::lock_guard guard(m_state->lock);
    m_state->goneError = 0;
    m_state->UpdateReadable();
}

std::vector<CReport> CFakeHidDevice::OutputReports() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->output;
}

// The count is the total since the fake was made, as the record is never cleared: after two
// reports, waiting for 3 waits for one more.
bool CFakeHidDevice::WaitForOutputReports(std::size_t count, int timeoutMs) const
{
    std::unique_lock guard(m_state->lock);
    return m_state->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->output.size() >= count; });
}

void CFakeHidDevice::FailWrites(int error)
{
    std::lock_guard guard(m_state->lock);
    m_state->writeError = error;
}

// The id byte stays in the stored answer: {5, 16} is returned whole, as 2 bytes, when report 5 is
// asked for. A second answer for an id replaces the first, and an empty report has no id and is
// ignored.
void CFakeHidDevice::SetFeatureAnswer(CReport report)
{
    if (report.empty())
        return;
    std::lock_guard guard(m_state->lock);
    const std::uint8_t id = report[0];
    m_state->featureAnswers[id] = std::move(report);
}

void CFakeHidDevice::FailFeatureReads(int error)
{
    std::lock_guard guard(m_state->lock);
    m_state->featureReadError = error;
}

void CFakeHidDevice::FailFeatureWrites(int error)
{
    std::lock_guard guard(m_state->lock);
    m_state->featureWriteError = error;
}

std::vector<CReport> CFakeHidDevice::FeatureReportsSet() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->featuresSet;
}

std::vector<std::pair<std::uint8_t, std::size_t>> CFakeHidDevice::FeatureReadsAsked() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->featureReadsAsked;
}

int CFakeHidDevice::RequestedInputBuffers() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->requestedInputBuffers;
}
