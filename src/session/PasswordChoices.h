#pragma once

#include "crypto/PasswordGenerator.h"

class SettingsStore;

// The generator's choices as the person left them, kept in the settings ("dbgenlength",
// "dbgenclasses": the letters u, l, d, s for the chosen kinds, "dbgenavoid": "1" or "0"). Missing or
// unusable values read as the defaults.
PasswordRules ReadPasswordChoices(const SettingsStore& settings);
// Stores `rules`; the caller saves the store.
void WritePasswordChoices(SettingsStore& settings, const PasswordRules& rules);
