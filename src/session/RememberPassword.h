#pragma once

#include "platform/DataProtection.h"

// Whether a password may be kept in the settings (the open window's and the export window's "Remember
// my password"). Not while the keyring refuses the protection key: nothing could be saved then.
bool PasswordsCanBeRemembered(DataProtection::KeyState keyState);

// Asked when "Remember my password" is ticked. While the keyring refuses the protection key the person
// is told why it cannot be done; otherwise asked to confirm the risk. True when the box may stay ticked.
bool ConfirmRememberPassword(DataProtection::KeyState keyState);
