#include "ui/app/ModalDialogs.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <dlfcn.h>

namespace
{
// The toolkit runs its native message boxes in GTK's own dialog loop, which only a dialog response
// ends. GTK is loaded with the toolkit; its function is looked up there.
void RespondCancel(void* gtkDialog)
{
    constexpr int GtkResponseCancel = -6;
    using Respond = void (*)(void*, int);
    static const auto respond = reinterpret_cast<Respond>(::dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    if (respond != nullptr)
        respond(gtkDialog, GtkResponseCancel);
}
} // namespace

ModalDialogs::ModalDialogs(std::function<void()> allClosed) : m_allClosed(std::move(allClosed))
{
    Register();
}

int ModalDialogs::Enter(wxDialog* dialog)
{
    if (m_held)
        return wxID_CANCEL;
    m_open.push_back(dialog);
    return wxID_NONE;
}

void ModalDialogs::Exit(wxDialog* dialog)
{
    m_open.erase(std::remove(m_open.begin(), m_open.end(), dialog), m_open.end());
    if (m_open.empty() && m_allClosed && wxTheApp != nullptr)
        wxTheApp->CallAfter(m_allClosed);
}

void ModalDialogs::EndAll()
{
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
    {
        wxDialog* dialog = *it;
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        else if (dynamic_cast<wxMessageDialog*>(dialog) != nullptr && dialog->GetHandle() != nullptr)
            RespondCancel(dialog->GetHandle());
    }
}
