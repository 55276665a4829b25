#pragma once

#include "crypto/PasswordGenerator.h"

class SettingsStore;

// The generator's choices as the person left them, kept in the settings (Setting::GeneratorLength,
// GeneratorClasses, GeneratorAvoidLookalikes). Missing or unusable values read as the defaults.
PasswordRules ReadPasswordChoices(const SettingsStore& settings);
// Stores `rules`; the caller saves the store.
void WritePasswordChoices(SettingsStore& settings, const PasswordRules& rules);
