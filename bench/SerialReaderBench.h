#pragma once
// The serial reader's throughput on a pseudo-terminal written as fast as it goes: the
// measure other benchmarks compare their ports with, run in their own program.

#include "bench/PortThroughput.h"
#include "bench/RawPtyThroughput.h"
#include "portlib/CDcb.h"
#include "portlib/CPortCom.h"
#include "portlib/CThreadMan.h"
#include "portlib/TSpecificPortFunctor2.h"
#include "tests/support/CPtyPair.h"

#include <benchmark/benchmark.h>

#include <cstddef>

inline constexpr std::size_t kSerialReadBlock = 4096;
inline constexpr std::size_t kSerialBytesPerIteration = 8 << 20;

// A serial port as a manager holds it, reading the pseudo-terminal into a counting sink.
struct CBenchPort {
    CBenchPort()
    {
        threadMan.SetPort(&port);
        port.SetThreadMan(&threadMan);
    }
    ~CBenchPort()
    {
        port.Close();
        threadMan.SetPort(nullptr);
    }
    bool Open() { return port.Open(pty.SlavePath(), &callback, kSerialReadBlock, nullptr, 0); }

    CPtyPair pty;
    CDcb owner;
    CThreadMan threadMan;
    CPortCom port{&owner};
    CCountingSink sink;
    TPortDataFunctor<CCountingSink> callback{&CCountingSink::OnData, &sink};
};

inline void MeasureSerialReaderThroughput(benchmark::State& state)
{
    CBenchPort bench;
    if (!bench.Open()) {
        state.SkipWithError("the port did not open");
        return;
    }
    MeasurePortReads(state, bench.sink, kSerialBytesPerIteration,
                     [&bench] { return StartPtyWriter(bench.pty, kSerialBytesPerIteration); });
}
