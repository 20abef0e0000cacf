/*
 * Records what a port delivers through its data and event callbacks, for tests that run beside the
 * reader. A test hands Callback() to the port's Open; the functor behind it forwards to the sink's
 * private handler, which stores the delivery under the mutex and wakes the waiters. The waiting
 * and reading methods take the same mutex and return copies, so a test can inspect a result while
 * more arrives. A sink must outlive the open port that calls it.
 */
#pragma once
// Callbacks for port tests: they keep what the reader delivers and let the test wait for it,
// each wait bounded.

#include "portlib/TSpecificPortFunctor2.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Joins the delivered pieces into one string, so how the reader cuts the stream does not matter to
// a test.
class CDataSink {
public:
    CDataSink() : m_functor(&CDataSink::OnData, this) {}

    CPortDataCallback* Callback() { return &m_functor; }

    // Waits until at least count bytes came; what came.
    std::string WaitFor(std::size_t count, int timeoutMs = 10000)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_data.size() >= count; });
        // After a timeout this is what came so far, possibly less than count, so the caller must
        // check it.
        return m_data;
    }
    std::string Data()
    {
        std::lock_guard lock(m_mutex);
        return m_data;
    }
    std::thread::id DeliveringThread()
    {
        std::lock_guard lock(m_mutex);
        return m_thread;
    }

private:
    bool OnData(const unsigned char* data, unsigned count)
    {
        std::lock_guard lock(m_mutex);
        m_data.append(reinterpret_cast<const char*>(data), count);
        // Overwritten by each delivery. Before the first one it is the default id, which belongs
        // to no thread.
        m_thread = std::this_thread::get_id();
        m_changed.notify_all();
        return true;
    }

    TPortDataFunctor<CDataSink> m_functor;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_data;
    std::thread::id m_thread;
};

class CEventSink {
public:
    struct CRecord {
        std::uint32_t word;
        std::uint32_t code;
        // Taken on the steady clock, so the gap between two records can be measured.
        std::chrono::steady_clock::time_point when;
    };

    CEventSink() : m_functor(&CEventSink::OnEvent, this) {}

    CPortEventCallback* Callback() { return &m_functor; }

    // Waits until at least count events came; all that came.
    std::vector<CRecord> WaitFor(std::size_t count, int timeoutMs = 10000)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_events.size() >= count; });
        return m_events;
    }
    std::vector<CRecord> Events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    bool OnEvent(std::uint32_t word, std::uint32_t code)
    {
        std::lock_guard lock(m_mutex);
        // The time is read under the lock, so the records' times rise in the order in which they
        // are stored.
        m_events.push_back({word, code, std::chrono::steady_clock::now()});
        m_changed.notify_all();
        return true;
    }

    TPortEventFunctor<CEventSink> m_functor;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CRecord> m_events;
};
