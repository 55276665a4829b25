#include "FuzzTarget.h"

#include "crypto/KeyDerivation.h"
#include "session/Login.h"

#include <cstdio>
#include <cstdlib>

// An address as typed into the open window: normalised, then checked. Normalising twice changes
// nothing, so the check of a remembered (normalised) address agrees with the typed one.
BRIMEL_FUZZ_TARGET(valid_email)
{
    const wxString typed = wxString::FromUTF8(input.data(), input.size());
    const wxString email = NormaliseEmail(typed);
    if (NormaliseEmail(email) != email)
    {
        std::fprintf(stderr, "normalising an address twice changes it\n");
        std::abort();
    }
    IsValidEmail(typed);
    IsValidEmail(email);
    CheckOpenInput(typed, "password", false, wxString());
}
