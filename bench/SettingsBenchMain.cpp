// The main of the benchmarks whose code keeps settings: they go to a temporary folder, never
// to the user's own.
#include "tests/support/TestSettings.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    RedirectSettingsForTests();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
