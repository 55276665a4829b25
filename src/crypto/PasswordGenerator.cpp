/*
 * Draws passwords at random from the character classes that the rules choose. GeneratePassword
 * checks the rules, joins the classes into one string and picks each position with RandomBelow,
 * which turns raw random bytes into an unbiased index. A password that misses a class is dropped
 * whole and drawn again. A failure of the random source passes up through both functions as false.
 */
#include "crypto/PasswordGenerator.h"

#include "platform/SecureRandom.h"

#include <algorithm>
#include <limits>

namespace
{
const char* const Upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char* const Lower = "abcdefghijklmnopqrstuvwxyz";
const char* const Digits = "0123456789";
const char* const Symbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
// Characters that one font or another makes hard to tell apart.
const std::string Lookalikes = "0O1lI|`'\"";

// Drawing stops after this many passwords without every class: with at least eight characters and
// four classes the chance of getting there is far below one in 10^100.
constexpr int MaxDraws = 1000;

std::string Without(std::string characters, bool avoid)
{
    if (avoid)
        characters.erase(std::remove_if(characters.begin(), characters.end(),
                                        [](char c) { return Lookalikes.find(c) != std::string::npos; }),
                         characters.end());
    return characters;
}
} // namespace

// Without look-alikes the four classes shrink from 26, 26, 10 and 32 characters to 24, 25, 8 and
// 28, so a chosen class never becomes empty.
std::vector<std::string> CharacterClasses(const PasswordRules& rules)
{
    std::vector<std::string> classes;
    for (const auto& [chosen, characters] :
         {std::pair{rules.upper, Upper}, std::pair{rules.lower, Lower}, std::pair{rules.digits, Digits},
          std::pair{rules.symbols, Symbols}})
        if (chosen)
            classes.push_back(Without(characters, rules.avoidLookalikes));
    return classes;
}

bool RulesUsable(const PasswordRules& rules)
{
    return rules.length >= PasswordRules::MinLength && rules.length <= PasswordRules::MaxLength &&
           !CharacterClasses(rules).empty();
}

bool RandomBelow(std::uint32_t bound, std::uint32_t& value)
{
    if (bound == 0)
        return false;
    // The largest multiple of `bound` that 32 bits hold; numbers at or above it are drawn again.
    const std::uint64_t range = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
    // For bound 94 the remainder is 42, so the limit is 4294967254 and the 42 numbers from there
    // up are redrawn. The limit stays 64 bits wide: for a power of two it is 2^32, which would
    // become 0 in 32 bits and reject every number.
    const std::uint64_t limit = range - range % bound;
    for (;;)
    {
        std::uint32_t number = 0;
        if (!FillSecureRandom(reinterpret_cast<unsigned char*>(&number), sizeof number))
            return false;
        if (number < limit)
        {
            value = static_cast<std::uint32_t>(number % bound);
            return true;
        }
    }
}

bool GeneratePassword(const PasswordRules& rules, SecureString& password)
{
    password.clear();
    if (!RulesUsable(rules))
        return false;
    const std::vector<std::string> classes = CharacterClasses(rules);
    std::string all;
    for (const std::string& characters : classes)
        all += characters;
    const auto count = static_cast<std::size_t>(rules.length);
    for (int draw = 0; draw < MaxDraws; ++draw)
    {
        password.assign(count, '\0');
        for (char& c : password)
        {
            std::uint32_t index = 0;
            if (!RandomBelow(static_cast<std::uint32_t>(all.size()), index))
            {
                // Wiped before clear(), which sets the length to zero but need not erase the
                // characters already drawn.
                WipeBytes(password.data(), password.size());
                password.clear();
                return false;
            }
            c = all[index];
        }
        // Redrawing the whole password, rather than forcing a missing class into some position,
        // keeps every accepted password equally likely.
        const bool everyClass =
            std::all_of(classes.begin(), classes.end(),
                        [&password](const std::string& characters)
                        { return password.find_first_of(characters) != SecureString::npos; });
        if (everyClass)
            return true;
    }
    WipeBytes(password.data(), password.size());
    password.clear();
    return false;
}
