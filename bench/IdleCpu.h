#pragma once
// The CPU time a process spends while it should be idle, for the benchmarks that show a
// component blocks instead of polling.

#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/resource.h>
#include <thread>

// Sleeps half a second per iteration and reports the process's CPU time in microseconds per
// second of idling as the counter "cpu_us_per_s".
inline void MeasureIdleCpu(benchmark::State& state)
{
    const auto cpuMicroseconds = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
               usage.ru_stime.tv_usec;
    };
    long spent = 0;
    for (auto _ : state) {
        const long before = cpuMicroseconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        spent += cpuMicroseconds() - before;
    }
    state.counters["cpu_us_per_s"] = benchmark::Counter(static_cast<double>(spent) * 2 /
                                                        static_cast<double>(state.iterations()));
}
