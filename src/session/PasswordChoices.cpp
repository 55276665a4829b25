#include "session/PasswordChoices.h"

#include "session/SettingsRegistry.h"

PasswordRules ReadPasswordChoices(const SettingsStore& settings)
{
    PasswordRules rules;
    rules.length = static_cast<int>(Setting::GeneratorLength.Get(settings));
    if (Setting::GeneratorClasses.Exists(settings))
    {
        const wxString classes = Setting::GeneratorClasses.Get(settings);
        PasswordRules chosen = rules;
        chosen.upper = classes.Contains("u");
        chosen.lower = classes.Contains("l");
        chosen.digits = classes.Contains("d");
        chosen.symbols = classes.Contains("s");
        if (RulesUsable(chosen))
            rules = chosen;
    }
    rules.avoidLookalikes = Setting::GeneratorAvoidLookalikes.Get(settings);
    return rules;
}

void WritePasswordChoices(SettingsStore& settings, const PasswordRules& rules)
{
    wxString classes;
    for (const auto& [chosen, letter] : {std::pair{rules.upper, "u"}, std::pair{rules.lower, "l"},
                                         std::pair{rules.digits, "d"}, std::pair{rules.symbols, "s"}})
        if (chosen)
            classes += letter;
    Setting::GeneratorLength.Set(rules.length, settings);
    Setting::GeneratorClasses.Set(classes, settings);
    Setting::GeneratorAvoidLookalikes.Set(rules.avoidLookalikes, settings);
}
