#include "vault/PasswordStrength.h"

#include "platform/SecureBytes.h"

#include <wx/intl.h>
#include <zxcvbn.h>

#include <cmath>

namespace
{
// zxcvbn's score thresholds in guesses, as bits: 10^3, 10^6, 10^8 and 10^10.
constexpr double ScoreBits[] = {9.966, 19.932, 26.575, 33.219};
} // namespace

PasswordStrength EstimateStrength(std::string_view password)
{
    PasswordStrength strength;
    if (password.empty())
        return strength;
    // The estimator reads a zero-terminated string; the copy is wiped.
    const SecureString text(password);
    strength.bits = ZxcvbnMatch(text.c_str(), nullptr, nullptr);
    if (!std::isfinite(strength.bits) || strength.bits < 0)
        strength.bits = 0;
    for (double threshold : ScoreBits)
        if (strength.bits >= threshold)
            ++strength.score;
    return strength;
}

wxString StrengthWord(int score)
{
    if (score <= 0)
        return _("Poor");
    if (score == 1)
        return _("Weak");
    if (score <= 3)
        return _("Good");
    return _("Excellent");
}
