#include "FuzzTarget.h"

#include "ground/UserPrompts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <wx/init.h>

// The libFuzzer entry of a program built from one target file.
namespace
{
// Message boxes are answered OK and every question is cancelled, without a sound.
class SilentPrompts : public UserPrompts
{
  public:
    int MessageBox(const wxString&, const wxString&, long style) override
    {
        return (style & wxYES_NO) ? wxYES : wxOK;
    }
    bool AskPassword(const wxString&, const wxString&, wxString&) override { return false; }
    bool AskCredentials(const wxString&, wxString&, wxString&) override { return false; }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (FuzzTargets().size() != 1)
    {
        std::fprintf(stderr, "a fuzz program holds exactly one target\n");
        std::abort();
    }
    static wxInitializer initializer;
    static SilentPrompts prompts;
    SetPrompts(&prompts);
    FuzzKeyText();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RunFuzzInput(FuzzTargets().front(), std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
