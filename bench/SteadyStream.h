#pragma once
// A device that sends at 115200 baud, 8N1: 11520 bytes a second, handed on as a UART driver
// does, every 10 ms, for one second per run, while this thread's event loop sleeps between
// what it is posted, as in the program. What the process spends meanwhile, without the
// device's own time (a thread of this process, writing into a pseudo-terminal), is its cost.

#include <QEventLoop>
#include <QMetaObject>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

inline constexpr std::size_t kSteadyBytesPerTick = 115;
inline constexpr int kSteadyTicks = 100;

class CSteadyStreamMeter {
public:
    // One second of ticks: write() at each on the device thread; the event loop runs until
    // the last tick has been written. The clocks run from here until End.
    template <typename Write>
    void RunDevice(Write write)
    {
        using namespace std::chrono;
        m_cpuBefore = ProcessCpuMicroseconds();
        m_wallBefore = steady_clock::now();
        QEventLoop loop;
        std::thread device([&] {
            const long deviceBefore = ThreadCpuMicroseconds();
            auto next = steady_clock::now();
            for (int tick = 0; tick < kSteadyTicks; ++tick) {
                write();
                next += milliseconds(1000 / kSteadyTicks);
                std::this_thread::sleep_until(next);
            }
            m_deviceCpu += ThreadCpuMicroseconds() - deviceBefore;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        device.join();
    }
    // After what the run still had to take in.
    void End()
    {
        using namespace std::chrono;
        m_cpu += ProcessCpuMicroseconds() - m_cpuBefore;
        m_wall += duration_cast<microseconds>(steady_clock::now() - m_wallBefore).count();
    }
    double PercentOfCore() const
    {
        return m_wall > 0
                   ? 100.0 * static_cast<double>(m_cpu - m_deviceCpu) / static_cast<double>(m_wall)
                   : 0;
    }

    static long ProcessCpuMicroseconds()
    {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
               usage.ru_stime.tv_usec;
    }
    static long ThreadCpuMicroseconds()
    {
        timespec time{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return time.tv_sec * 1000000L + time.tv_nsec / 1000;
    }

private:
    long m_cpu = 0;
    long m_wall = 0;
    std::atomic<long> m_deviceCpu{0};
    long m_cpuBefore = 0;
    std::chrono::steady_clock::time_point m_wallBefore;
};
