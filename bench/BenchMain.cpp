#include "BenchSupport.h"

#include <wx/init.h>

// The main of the core figures: wxBase only.
int main(int argc, char** argv)
{
    wxInitializer initializer;
    return RunBenchmarks(argc, argv);
}
