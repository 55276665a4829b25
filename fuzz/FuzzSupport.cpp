#include "FuzzTarget.h"

#include "app/Diagnostics.h"
#include "crypto/KeyDerivation.h"

std::vector<FuzzTarget>& FuzzTargets()
{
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

void RunFuzzInput(const FuzzTarget& target, std::string_view input)
{
    target.m_entry(input);
    Diagnostics::ResetForTests();
}
