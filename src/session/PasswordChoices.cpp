/*
 * Converts the password generator's rules to three text settings and back. Reading starts from the
 * default rules and takes the stored length and kinds after a check, so an unusable setting loses
 * its own choice and leaves the others. Writing replaces the three keys in the store's memory.
 */
#include "session/PasswordChoices.h"

#include "session/SettingsStore.h"

namespace
{
const wxString LengthKey("dbgenlength");
const wxString ClassesKey("dbgenclasses");
const wxString AvoidKey("dbgenavoid");
} // namespace

PasswordRules ReadPasswordChoices(const SettingsStore& settings)
{
    PasswordRules rules;
    long length = 0;
    if (settings.GetFirst(LengthKey).ToLong(&length) && length >= PasswordRules::MinLength &&
        length <= PasswordRules::MaxLength)
        rules.length = static_cast<int>(length);
    if (settings.Has(ClassesKey))
    {
        const wxString classes = settings.GetFirst(ClassesKey);
        // The letters are tried on a copy, so that a set refused by RulesUsable leaves the default
        // kinds in force. "ud" asks for upper case and digits, without lower case or symbols.
        PasswordRules chosen = rules;
        chosen.upper = classes.Contains("u");
        chosen.lower = classes.Contains("l");
        chosen.digits = classes.Contains("d");
        chosen.symbols = classes.Contains("s");
        if (RulesUsable(chosen))
            rules = chosen;
    }
    rules.avoidLookalikes = settings.GetFirst(AvoidKey) == "1";
    return rules;
}

void WritePasswordChoices(SettingsStore& settings, const PasswordRules& rules)
{
    wxString classes;
    for (const auto& [chosen, letter] : {std::pair{rules.upper, "u"}, std::pair{rules.lower, "l"},
                                         std::pair{rules.digits, "d"}, std::pair{rules.symbols, "s"}})
        if (chosen)
            classes += letter;
    settings.Replace(LengthKey, wxString::Format("%d", rules.length));
    settings.Replace(ClassesKey, classes);
    settings.Replace(AvoidKey, rules.avoidLookalikes ? "1" : "0");
}
