// The fake bulk device: one shared state per fake, which the opened device and the test both
// reach under one lock.
#include "tests/support/CFakeBulkDevice.h"

#include "platform/sys/CEvent.h"
#include "platform/usb/CBulkDevice.h"
#include "platform/usb/CBulkDeviceOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace {

// One pipe's transfer record; used under the state's lock.
struct CFakePipe {
    // Begin resets it; End and Restart set it, so a wait on it returns once no transfer is in
    // flight.
    CEvent idle;
    bool inFlight = false;
    CIoResult last{EIoOutcome::Failed, 0, EINVAL};
    int cancelled = 0;

    void Begin()
    {
        idle.Reset();
        inFlight = true;
    }

    // Ends the transfer whatever the cause: data, a cancel, a scripted failure or an unplug. The
    // result is kept until the next End or Restart.
    void End(CIoResult result)
    {
        inFlight = false;
        last = result;
        idle.Set();
    }

    // Asking does not use the result up: repeated calls after the end give the same answer.
    CIoResult Finish() const { return inFlight ? CIoResult{EIoOutcome::Pending, 0, 0} : last; }

    // A transfer that ended before the cancel keeps its result, so a caller can still get Done
    // with its byte count. The counter rises only when something was really in flight.
    CIoResult Cancel()
    {
        if (inFlight) {
            ++cancelled;
            End({EIoOutcome::Stopped, 0, ECANCELED});
        }
        return last;
    }

    // Prepares the pipe for a newly opened device. The cancel counter runs on, so it covers all
    // opens of the fake.
    void Restart()
    {
        inFlight = false;
        last = {EIoOutcome::Failed, 0, EINVAL};
        idle.Set();
    }
};

} // namespace

struct CFakeBulkDevice::CState {
    explicit CState(std::string devicePath) : path(std::move(devicePath)) {}

    const std::string path;
    mutable std::mutex lock;
    // Told of every transfer that starts or ends.
    mutable std::condition_variable changed;

    int openError = 0;
    int writePipeError = 0;
    EWrites writes = EWrites::Accept;
    int writeError = EIO;

    // An open device of the current generation exists; Unplug starts a new generation, and
    // the devices opened before stay gone.
    bool open = false;
    int generation = 0;
    // Counts the CHandle objects alive, including unplugged ones, so IsOpen can be true after
    // Unplug although open is false.
    int handles = 0;
    int opens = 0;
    bool gone = false;
    int goneError = ENODEV;
    std::deque<std::string> arriving;

    CFakePipe readPipe;
    std::size_t readSize = 0;
    std::vector<std::uint8_t> readData;

    CFakePipe writePipe;
    bool writePipeOpen = false;
    std::string written;

    // Needs a read in flight and a waiting delivery, so StartRead and Deliver both call it. One
    // read takes bytes from one delivery only: with 10 bytes at the front and a read size of 4,
    // three reads get 4, 4 and 2 bytes, even if more deliveries wait behind. An empty delivery
    // ends a read with 0 bytes.
    void TryCompleteRead()
    {
        if (!readPipe.inFlight || arriving.empty())
            return;
        std::string& front = arriving.front();
        const std::size_t length = std::min(readSize, front.size());
        std::memcpy(readData.data(), front.data(), length);
        if (length < front.size())
            front.erase(0, length);
        else
            arriving.pop_front();
        readPipe.End({EIoOutcome::Done, length, 0});
    }
};

// The open device that CBulkDeviceOpener hands out.
class CFakeBulkDevice::CHandle final : public CBulkDevice {
public:
    CHandle(std::shared_ptr<CState> state, int generation)
        : m_state(std::move(state)), m_generation(generation)
    {}

    ~CHandle() override
    {
        std::lock_guard guard(m_state->lock);
        // After an unplug the pipes and the open flag may already serve a device opened later, so
        // an old handle must leave them alone and only take itself off the count.
        if (!Gone()) {
            m_state->readPipe.Cancel();
            m_state->writePipe.Cancel();
            m_state->open = false;
        }
        --m_state->handles;
        m_state->changed.notify_all();
    }

    CIoResult OpenWritePipe() override
    {
        std::lock_guard guard(m_state->lock);
        if (Gone())
            return GoneResult();
        if (m_state->writePipeError != 0)
            return {EIoOutcome::Failed, 0, m_state->writePipeError};
        m_state->writePipeOpen = true;
        return {EIoOutcome::Done, 0, 0};
    }

    CIoResult StartRead(std::size_t size) override
    {
        std::lock_guard guard(m_state->lock);
        if (Gone())
            return GoneResult();
        // An earlier read is cancelled, and counted, before the size is checked, so a refused size
        // ends it as well.
        m_state->readPipe.Cancel();
        if (size > kMaxTransferBytes)
            return {EIoOutcome::Failed, 0, EINVAL};
        // A request for 0 bytes becomes one for 1 byte, so the buffer is not empty and the read
        // can take data.
        m_state->readSize = std::max<std::size_t>(size, 1);
        if (m_state->readData.size() < m_state->readSize)
            m_state->readData.resize(m_state->readSize);
        m_state->readPipe.Begin();
        m_state->changed.notify_all();
        // Has to follow Begin, since it does nothing unless a read is in flight. Even if waiting
        // data ends the read here, the caller is told Pending and gets the bytes through ReadEvent
        // and FinishRead.
        m_state->TryCompleteRead();
        return {EIoOutcome::Pending, 0, 0};
    }

    const CEvent& ReadEvent() const override { return m_state->readPipe.idle; }
    CIoResult FinishRead() override { return Finish(m_state->readPipe); }
    CIoResult CancelRead() override { return Cancel(m_state->readPipe); }
    // The pointer holds until a StartRead that needs a larger buffer, which may move the data.
    const std::uint8_t* ReadData() const override { return m_state->readData.data(); }

    CIoResult StartWrite(const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard guard(m_state->lock);
        if (Gone())
            return GoneResult();
        // Each open closes the write pipe again, so OpenWritePipe is needed once per opened
        // device.
        if (!m_state->writePipeOpen)
            return {EIoOutcome::Failed, 0, EBADF};
        m_state->writePipe.Cancel();
        m_state->writePipe.Begin();
        m_state->changed.notify_all();
        switch (m_state->writes) {
        case EWrites::Accept:
            m_state->written.append(reinterpret_cast<const char*>(data), size);
            m_state->writePipe.End({EIoOutcome::Done, size, 0});
            break;
        // The pipe stays in flight with its event reset until CancelWrite, the next StartWrite,
        // the end of the handle or Unplug ends the transfer.
        case EWrites::Hang: break;
        case EWrites::Fail:
            m_state->writePipe.End({EIoOutcome::Failed, 0, m_state->writeError});
            break;
        }
        return {EIoOutcome::Pending, 0, 0};
    }

    const CEvent& WriteEvent() const override { return m_state->writePipe.idle; }
    CIoResult FinishWrite() override { return Finish(m_state->writePipe); }
    CIoResult CancelWrite() override { return Cancel(m_state->writePipe); }

private:
    // Under lock: this device was unplugged (it stays gone after a replug). Its transfers
    // ended then; what the state holds now belongs to a device opened later.
    bool Gone() const { return m_generation != m_state->generation; }
    CIoResult GoneResult() const { return {EIoOutcome::Gone, 0, m_state->goneError}; }

    CIoResult Finish(const CFakePipe& pipe) const
    {
        std::lock_guard guard(m_state->lock);
        return Gone() ? GoneResult() : pipe.Finish();
    }

    CIoResult Cancel(CFakePipe& pipe)
    {
        std::lock_guard guard(m_state->lock);
        if (Gone())
            return GoneResult();
        const CIoResult result = pipe.Cancel();
        m_state->changed.notify_all();
        return result;
    }

    std::shared_ptr<CState> m_state;
    const int m_generation;
};

namespace {

// Every fake alive, by path; the fakes' opener stands in for the real one while there is one.
std::mutex s_registryLock;
// Weak pointers leave the lifetime to the fakes and the opened devices; an entry does not keep a
// state alive.
std::map<std::string, std::weak_ptr<CFakeBulkDevice::CState>> s_registry;
CBulkDeviceOpener::FOpen s_replacedOpener;

} // namespace

std::unique_ptr<CBulkDevice> CFakeBulkDevice::OpenFake(const std::string& path, int& error)
{
    std::shared_ptr<CState> state;
    {
        std::lock_guard guard(s_registryLock);
        const auto found = s_registry.find(path);
        if (found != s_registry.end())
            state = found->second.lock();
    }
    // The registry lock is released by now, and the shared pointer keeps the state alive even if
    // the fake is destroyed meanwhile.
    if (!state) {
        error = ENOENT;
        return nullptr;
    }
    std::lock_guard guard(state->lock);
    // The order decides which error shows: an unplugged device reports ENODEV and an open one
    // EBUSY, whatever FailOpen has set. Only a device that is present and closed uses openError,
    // where 0 lets the open go on.
    error = state->gone ? ENODEV : state->open ? EBUSY : state->openError;
    if (error != 0)
        return nullptr;
    state->open = true;
    ++state->handles;
    ++state->opens;
    // A new open must not see the write pipe or the results of the one before. Deliveries that
    // already wait are kept and go to its first reads.
    state->writePipeOpen = false;
    state->readPipe.Restart();
    state->writePipe.Restart();
    state->changed.notify_all();
    return std::make_unique<CHandle>(state, state->generation);
}

CFakeBulkDevice::CFakeBulkDevice(std::string path)
    : m_state(std::make_shared<CState>(std::move(path)))
{
    std::lock_guard guard(s_registryLock);
    // emplace leaves an existing entry in place, so the path keeps leading to the first fake and
    // the test is marked as failed.
    if (!s_registry.emplace(m_state->path, m_state).second)
        ADD_FAILURE() << "two fake bulk devices at " << m_state->path;
    if (s_registry.size() == 1)
        s_replacedOpener = CBulkDeviceOpener::Replace(&CFakeBulkDevice::OpenFake);
}

CFakeBulkDevice::~CFakeBulkDevice()
{
    std::lock_guard guard(s_registryLock);
    const auto found = s_registry.find(m_state->path);
    // A fake that found its path taken has no entry of its own, and must not remove that of the
    // other fake.
    if (found != s_registry.end() && found->second.lock() == m_state)
        s_registry.erase(found);
    if (s_registry.empty())
        CBulkDeviceOpener::Replace(std::move(s_replacedOpener));
}

const std::string& CFakeBulkDevice::Path() const
{
    return m_state->path;
}

void CFakeBulkDevice::FailOpen(int error)
{
    std::lock_guard guard(m_state->lock);
    m_state->openError = error;
}

void CFakeBulkDevice::FailWritePipe(int error)
{
    std::lock_guard guard(m_state->lock);
    m_state->writePipeError = error;
}

void CFakeBulkDevice::SetWrites(EWrites how, int error)
{
    std::lock_guard guard(m_state->lock);
    m_state->writes = how;
    m_state->writeError = error;
}

void CFakeBulkDevice::Deliver(std::string_view bytes)
{
    std::lock_guard guard(m_state->lock);
    // Queued first even when a read is pending, so deliveries keep their order. What is delivered
    // while the device is gone gets dropped by Replug.
    m_state->arriving.emplace_back(bytes);
    m_state->TryCompleteRead();
}

void CFakeBulkDevice::Unplug(int error)
{
    std::lock_guard guard(m_state->lock);
    m_state->gone = true;
    m_state->goneError = error;
    m_state->open = false;
    // This turns every handle opened so far into a gone one, because each compares its own number
    // with this one.
    ++m_state->generation;
    m_state->arriving.clear();
    for (CFakePipe* pipe : {&m_state->readPipe, &m_state->writePipe}) {
        // Ended directly and not through Cancel, so an unplug does not raise the cancel counters
        // but still wakes whoever waits on the event.
        if (pipe->inFlight)
            pipe->End({EIoOutcome::Gone, 0, error});
    }
    m_state->changed.notify_all();
}

// The generation stays as Unplug left it: old handles remain gone, and the next open takes the
// current number.
void CFakeBulkDevice::Replug()
{
    std::lock_guard guard(m_state->lock);
    m_state->gone = false;
    m_state->arriving.clear();
}

std::string CFakeBulkDevice::Written() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->written;
}

int CFakeBulkDevice::CancelledReads() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->readPipe.cancelled;
}

int CFakeBulkDevice::CancelledWrites() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->writePipe.cancelled;
}

int CFakeBulkDevice::Opens() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->opens;
}

bool CFakeBulkDevice::IsOpen() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->handles > 0;
}

// Returns at once when a read is already in flight, and false when the time runs out without one.
bool CFakeBulkDevice::WaitForPendingRead(int timeoutMs) const
{
    std::unique_lock guard(m_state->lock);
    return m_state->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                     [this] { return m_state->readPipe.inFlight; });
}

bool CFakeBulkDevice::WaitForPendingWrite(int timeoutMs) const
{
    std::unique_lock guard(m_state->lock);
    return m_state->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                     [this] { return m_state->writePipe.inFlight; });
}
