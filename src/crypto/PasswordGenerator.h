#pragma once

#include "platform/SecureBytes.h"

#include <cstdint>
#include <string>
#include <vector>

// New passwords from the system's random generator (getrandom) and nothing else: no seed, no fallback.

// What a new password is made of.
struct PasswordRules
{
    static constexpr int MinLength = 8;
    static constexpr int MaxLength = 128;
    static constexpr int DefaultLength = 20;

    int length = DefaultLength;
    bool upper = true;
    bool lower = true;
    bool digits = true;
    bool symbols = true;
    // Leaves out characters that are easily taken for one another (0/O, 1/l/I, ...).
    bool avoidLookalikes = false;

    bool operator==(const PasswordRules&) const = default;
};

// The characters of each class the rules choose, in a fixed order (look-alikes left out when asked).
std::vector<std::string> CharacterClasses(const PasswordRules& rules);

// Whether the rules allow a password: a length from MinLength to MaxLength and a chosen class.
bool RulesUsable(const PasswordRules& rules);

// A number below `bound` (1 or more), every value equally likely: random 32-bit numbers are drawn
// until one falls below the largest multiple of `bound`, so that no value is favoured. False when the
// system's generator fails.
bool RandomBelow(std::uint32_t bound, std::uint32_t& value);

// A password by the rules in which every chosen class appears at least once: whole passwords are
// drawn, each character uniformly from all chosen characters, until one holds every class. False
// (and `password` empty) when the rules allow none or the system's generator fails.
bool GeneratePassword(const PasswordRules& rules, SecureString& password);
