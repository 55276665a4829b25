#include "BenchSupport.h"

#include <cstring>
#include <vector>

#include <wx/init.h>

// The benchmark programs' main: "--smoke" runs every benchmark once at small sizes (the quick check
// of ./test.sh); every other argument goes to Google Benchmark.
int main(int argc, char** argv)
{
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--smoke") == 0)
            SetSmoke();
        else
            arguments.push_back(argv[i]);
    }
    static char minimumTime[] = "--benchmark_min_time=0";
    if (Scale().m_smoke)
        arguments.push_back(minimumTime);
    int count = static_cast<int>(arguments.size());

    wxInitializer initializer;
    for (BenchRegistrar registrar : BenchRegistrars())
        registrar();
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
