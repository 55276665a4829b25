/*
 * Keeps one process-wide pointer to the installed prompts; while it is null, Prompts() hands out a
 * built-in object that prints to standard error and refuses.
 */
#include "ground/UserPrompts.h"

#include <atomic>
#include <cstdio>

namespace
{
class StandardErrorPrompts : public UserPrompts
{
  public:
    int MessageBox(const wxString& message, const wxString& caption, long style) override
    {
        std::fprintf(stderr, "%s: %s\n", static_cast<const char*>(caption.utf8_str()),
                     static_cast<const char*>(message.utf8_str()));
        // Where the style offers a refusal, that is the answer; the yes/no test comes first, so
        // wxYES_NO with wxCANCEL gives wxNO.
        return (style & wxYES_NO) ? wxNO : ((style & wxCANCEL) ? wxCANCEL : wxOK);
    }

    bool AskPassword(const wxString&, const wxString&, wxString&) override { return false; }

    bool AskCredentials(const wxString&, wxString&, wxString&) override { return false; }
};

StandardErrorPrompts& Fallback()
{
    static StandardErrorPrompts fallback;
    return fallback;
}

std::atomic<UserPrompts*> installed{nullptr};
} // namespace

UserPrompts& Prompts()
{
    UserPrompts* prompts = installed.load();
    return prompts ? *prompts : Fallback();
}

UserPrompts* SetPrompts(UserPrompts* prompts)
{
    return installed.exchange(prompts);
}
