#pragma once

#include <string_view>

#include <wx/string.h>

// How hard a password is to guess, as the zxcvbn estimator sees it (patterns, dictionaries, keyboard
// walks, dates), never by a rule of our own.
struct PasswordStrength
{
    double bits = 0; // the estimate of log2 of the guesses an attacker needs
    int score = 0;   // zxcvbn's score, 0 to 4: fewer than 10^3, 10^6, 10^8, 10^10 guesses, or more
};

// The estimate for `password` (UTF-8). An empty password scores 0 with 0 bits.
PasswordStrength EstimateStrength(std::string_view password);

// The word shown for a score: "Poor" (0), "Weak" (1), "Good" (2 and 3), "Excellent" (4).
wxString StrengthWord(int score);

// A weak password, as the security report counts them: score 0 or 1.
inline bool IsWeak(const PasswordStrength& strength)
{
    return strength.score <= 1;
}
