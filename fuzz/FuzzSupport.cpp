/*
 * Keeps the list of fuzz targets, the fixed key, the scratch files and the runner that they share.
 * Registrations fill the list during static initialisation; RunFuzzInput then takes one target and
 * one input at a time.
 */
#include "FuzzTarget.h"

#include "crypto/KeyDerivation.h"
#include "ground/Diagnostics.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

std::vector<FuzzTarget>& FuzzTargets()
{
    // A function-local static exists from the first call on, so registrations from other files
    // work in whatever order their statics are initialised.
    static std::vector<FuzzTarget> targets;
    return targets;
}

FuzzRegistration::FuzzRegistration(const char* name, FuzzEntry entry)
{
    FuzzTargets().push_back({name, entry});
}

const wxString& FuzzKeyText()
{
    static const wxString key = DeriveKeyHex("fuzz@brimel.invalid", "fixed fuzzing password");
    return key;
}

const std::string& FuzzKeyUtf8()
{
    static const std::string key = FuzzKeyText().utf8_string();
    return key;
}

namespace
{
class Scratchfolder
{
  public:
    Scratchfolder()
    {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "brimel-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~Scratchfolder()
    {
        // The error code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};
} // namespace

wxString FuzzScratchFile(const wxString& name, std::string_view bytes)
{
    static const Scratchfolder folder;
    const std::filesystem::path path = folder.Path() / name.utf8_string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return wxString::FromUTF8(path.string());
}

void RunFuzzInput(const FuzzTarget& target, std::string_view input)
{
    target.m_entry(input);
    Diagnostics::ResetForTests();
}
