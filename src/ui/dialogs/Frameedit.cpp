/*
 * Lets the user edit or add one vault entry and sends the result to the service. A save runs from
 * OnSave through Send to the request queue, and the answer comes back as an event to
 * OnUploadReply. A clear answer ends in ApplyConfirmed or a refusal message; an unclear one makes
 * CheckWithService ask the service, and HandleCheck compares its answer with m_sent. The progress
 * window opened by OnSave stays up across these steps, so each path that ends the wait has to
 * close it. m_unconfirmed carries an open outcome over to the next save, which then checks before
 * it sends.
 */
#include "ui/dialogs/Frameedit.h"

#include "crypto/Codings.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "ground/UserPrompts.h"
#include "messaging/Replies.h"
#include "messaging/ThreadSend.h"
#include "messaging/XmlReply.h"
#include "session/ChangeOutcome.h"
#include "session/Login.h"
#include "ui/app/App.h"
#include "ui/dialogs/GeneratorPopup.h"
#include "vault/Idn.h"
#include "vault/PasswordStrength.h"
#include "vault/SecretText.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <ctime>

namespace
{
void Tell(const wxString& text)
{
    Prompts().MessageBox(text, _("Message"), wxOK | wxICON_INFORMATION);
}

void ShowConnectivityFailure(const wxString& detail)
{
    Prompts().MessageBox(_("We could not connect to the Internet.\nPlease check your Internet settings and "
                           "try again.\nError: ") +
                             detail,
                         _("Internet Connectivity Failure"), wxOK | wxICON_ERROR);
}
// Wipes the text fields only; the check box states stay as they are.
void WipeInput(EditInput& input)
{
    for (wxString* text :
         {&input.m_name, &input.m_url, &input.m_group, &input.m_username, &input.m_password, &input.m_notes})
        WipeText(*text);
}
} // namespace

Frameedit::Frameedit(const wxEVENT& request, const Account& record, Vault* records,
                     std::function<void()> changed)
    : FBframeedit(TaskWindowParent()), m_request(request), m_record(record), m_records(records),
      m_changed(std::move(changed)), m_receiver(this)
{
    // Replies are addressed to this id, and the binding below listens for it alone.
    SetId(ReceiverEdit);
    Bind(wxEVT_BRIMEL, &Frameedit::OnUploadReply, this, ReceiverEdit);
    ChooseLayout();
    if (m_records != nullptr)
        for (const wxString& group : CollectGroups(*m_records))
            m_comboGroup->Append(group);
    FillFields();
    // The baseline is read back from the controls rather than taken from the record, so a change
    // made by a control or by the address encoding appears on both sides and does not count as an
    // edit.
    m_filled = ReadInput();
    ShowStrength();
}

Frameedit::~Frameedit()
{
    Unbind(wxEVT_BRIMEL, &Frameedit::OnUploadReply, this, ReceiverEdit);
    WipeInput(m_filled);
    WipeInput(m_sentInput);
}

void Frameedit::ShowStrength()
{
    wxString password = m_textPassword->GetValue();
    const SecureString utf8 = Utf8Secret(password);
    // The plain copy is wiped as soon as the UTF-8 one exists; the estimate works on the latter.
    WipeText(password);
    const PasswordStrength strength = EstimateStrength(std::string_view(utf8.data(), utf8.size()));
    m_gaugeStrength->SetValue(strength.score);
    // An empty password shows no text at all. Otherwise the bits are rounded to whole numbers:
    // 61.7 is shown as 62.
    m_textStrength->SetLabel(
        utf8.empty() ? wxString()
                     : wxString::Format(_("%s (%.0f bits)"), StrengthWord(strength.score), strength.bits));
    m_panel->Layout();
}

void Frameedit::OnPasswordChanged(wxCommandEvent&)
{
    ShowStrength();
}

void Frameedit::OnGenerate(wxCommandEvent&)
{
    // A popup that is still there is brought to the front instead of opening a second one.
    if (m_generator)
    {
        m_generator->Raise();
        return;
    }
    m_generator =
        new GeneratorPopup(this, [this](const wxString& password) { m_textPassword->SetValue(password); });
    m_generator->CentreOnParent();
    m_generator->Show();
}

bool Frameedit::HasUnsavedChanges() const
{
    // After a confirmed save the fields may still differ from m_filled, yet nothing is left to
    // save.
    if (m_saved)
        return false;
    // Values are compared, not keystrokes, so typing something and undoing it counts as unchanged.
    // The copy holds the password and is wiped before returning.
    EditInput now = ReadInput();
    const bool changed = !(now == m_filled);
    WipeInput(now);
    return changed;
}

// Empties the text fields and the group but leaves the check boxes. HasUnsavedChanges must be
// asked first, as the cleared fields would no longer match m_filled.
void Frameedit::DiscardInput()
{
    for (wxTextCtrl* field : {m_textName, m_textUrl, m_textUsername, m_textPassword, m_textNotes})
        field->Clear();
    m_comboGroup->SetValue(wxEmptyString);
}

// Hides a control of the grid; a check box also takes the empty cell before it along, so that the
// grid closes the row up instead of leaving its gap.
void Frameedit::HideRow(wxWindow* control)
{
    control->Hide();
    if (dynamic_cast<wxCheckBox*>(control) == nullptr)
        return;
    const wxSizerItemList& items = m_grid->GetChildren();
    // Starts at 1 because the cell to hide is the one before the match: a check box at index 7
    // hides item 6.
    for (std::size_t index = 1; index < items.size(); ++index)
        if (m_grid->GetItem(index)->GetWindow() == control)
            m_grid->Show(index - 1, false);
}

void Frameedit::ChooseLayout()
{
    const bool existing = HasEntryId(m_record);
    switch (GetEntryKind(m_record))
    {
    case EntryKind::SecureNote:
        // Hidden controls are still filled and read, so their values come back from ReadInput
        // although the user cannot see them.
        for (wxWindow* w : std::initializer_list<wxWindow*>{
                 m_labelUrl, m_textUrl, m_labelUsername, m_textUsername, m_labelPassword, m_textPassword,
                 m_buttonGenerate, m_gaugeStrength, m_textStrength, m_checkFavorite, m_checkNeverAutofill,
                 m_checkAutologin})
            HideRow(w);
        m_textNotes->SetMinSize(wxSize(-1, 150));
        SetTitle(existing ? _("Edit Secure Note Information") : _("Add Secure Note"));
        break;
    case EntryKind::Application:
        m_labelUrl->SetLabel(_("Application"));
        HideRow(m_checkNeverAutofill);
        SetTitle(_("Edit Application Information"));
        break;
    default:
        SetTitle(existing ? _("Edit Site Information") : _("Add Site"));
        break;
    }
    m_panel->Layout();
    // The window grows where its fields need more than its first size (the strength meter's line).
    const wxSize best = GetBestSize();
    const wxSize now = GetSize();
    // Each side only grows: a best size of 500 by 620 against a window of 520 by 600 gives 520 by
    // 620.
    if (best.x > now.x || best.y > now.y)
        SetSize(wxSize(std::max(best.x, now.x), std::max(best.y, now.y)));
}

void Frameedit::FillFields()
{
    const Attributes& a = m_record.m_attributes;
    // One field serves both kinds: an application's name or a site's address.
    m_textUrl->SetValue(a.GetText(m_record.m_application ? KnownAttribute::Appname : KnownAttribute::Url));
    m_textName->SetValue(a.GetText(KnownAttribute::Name));
    m_comboGroup->SetValue(a.GetText(KnownAttribute::Group));
    m_textUsername->SetValue(a.GetText(KnownAttribute::Username));
    m_textPassword->SetValue(a.GetText(KnownAttribute::Password));
    m_textNotes->SetValue(a.GetText(KnownAttribute::Extra));
    // Only the exact text "1" ticks a box; a missing or different value leaves it clear.
    m_checkFavorite->SetValue(a.GetText(KnownAttribute::Fav) == "1");
    m_checkNeverAutofill->SetValue(a.GetText(KnownAttribute::NeverAutofill) == "1");
    m_checkReprompt->SetValue(a.GetText(KnownAttribute::Pwprotect) == "1");
    m_checkAutologin->SetValue(a.GetText(KnownAttribute::Autologin) == "1");
}

// Returns a plain copy of the fields, password included, which the caller has to wipe with
// WipeInput.
EditInput Frameedit::ReadInput() const
{
    EditInput input;
    input.m_name = m_textName->GetValue();
    input.m_url = m_textUrl->GetValue();
    // Only addresses are encoded. An application's name shares this field and must stay as typed,
    // and a note has no address to show.
    if (!m_record.m_application && GetEntryKind(m_record) != EntryKind::SecureNote)
        input.m_url = IdnEncodeUrl(input.m_url);
    input.m_group = m_comboGroup->GetValue();
    input.m_username = m_textUsername->GetValue();
    input.m_password = m_textPassword->GetValue();
    input.m_notes = m_textNotes->GetValue();
    input.m_favorite = m_checkFavorite->GetValue();
    input.m_neverAutofill = m_checkNeverAutofill->GetValue();
    input.m_autologin = m_checkAutologin->GetValue();
    input.m_pwprotect = m_checkReprompt->GetValue();
    return input;
}

void Frameedit::OnSave(wxCommandEvent&)
{
    // Stands in when there is no vault, so that the reference has something lasting to refer to.
    static const std::vector<Share> noShares;
    const std::vector<Share>& shares = m_records != nullptr ? m_records->m_shares : noShares;
    const SaveDecision decision = DecideSave(m_record, m_textName->GetValue(), m_comboGroup->GetValue(),
                                             shares, AppProperty::VaultKey.Get());
    // A refusal or a declined question returns before the progress window opens, leaving the input
    // in place for another try.
    if (decision.m_kind == SaveKind::Refused)
    {
        Tell(decision.m_message);
        return;
    }
    for (const wxString& question : decision.m_questions)
        if (Prompts().MessageBox(question, wxEmptyString, wxOK | wxCANCEL | wxICON_WARNING) != wxOK)
            return;

    wxGetApp().OpenProgressWindow();
    if (m_unconfirmed)
    {
        // The entry may be on the service already: it is sent only once the service says it is not.
        m_decision = decision;
        // Set before the call, because CheckWithService clears it again when the question cannot
        // be sent.
        m_checkFirst = true;
        CheckWithService(m_failure);
        return;
    }
    Send(decision);
}

// Expects the progress window to be open. It stays open if the request is queued and is closed
// here if not.
void Frameedit::Send(const SaveDecision& decision)
{
    WipeInput(m_sentInput);
    // Kept so that HandleCheck can tell what was sent from what was typed afterwards.
    m_sentInput = ReadInput();
    CopyInputToRecord(m_record, m_sentInput, decision.m_folder);
    const bool upload = decision.m_kind == SaveKind::Upload;
    const wxString serverUsername =
        AppProperty::ServerUserName.Exists() ? AppProperty::ServerUserName.Get() : wxString("unknown");
    const RequestParams params =
        upload ? BuildUploadRequest(m_record, decision.m_key, decision.m_group, decision.m_folder,
                                    serverUsername)
               : BuildUpdateRequest(m_record, decision.m_key, decision.m_group, decision.m_folder);
    wxEVENT request;
    for (const auto& [name, value] : params)
        request.SetString(name, value);
    const wxString command = upload ? "uploadaccounts" : "update";
    // OnUploadReply picks the handler by these acknowledgement names, so they must match the ones
    // it tests.
    request.SetCallback(this, ReceiverEdit, upload ? "uploadaccountsack" : "updateack");
    SetChangeControls(request, command);
    // The check and the confirmation work from this copy of the entry as sent, not from the
    // fields.
    m_sent = m_record;
    m_sentUpload = upload;
    // Remembers that repeating this request could do its work twice. If its outcome stays open,
    // HandleCheck sets m_unconfirmed and the next save asks first.
    m_sentCreates = !IsIdempotentChange(command, request);
    ThreadSend* pool = wxGetApp().RequestPool();
    Error(pool != nullptr, "Frameedit::OnSave no request pool");
    if (pool != nullptr && pool->Post(request, command))
        return;
    // A request that never reached the queue gets no reply: end the wait here.
    wxGetApp().CloseProgressWindow();
    ShowConnectivityFailure(_("the request could not be sent"));
}

// Besides the command, the two acknowledgements differ in the name of the row that holds their
// result: "data" for an update, "result" for an upload.
void Frameedit::OnUploadReply(wxEVENT& event)
{
    const wxString command = event.GetString("cmd");
    if (command == "updateack")
        HandleAck(event, "data", false);
    else if (command == "uploadaccountsack")
        HandleAck(event, "result", true);
    else if (command == "brimelgetdataack")
        HandleCheck(event);
}

void Frameedit::HandleAck(wxEVENT& event, const wxString& rowName, bool upload)
{
    ChangeReply reply = ReadChangeReply(event, upload ? "uploadaccountsack" : "updateack", rowName);
    switch (reply.m_verdict)
    {
    case ChangeVerdict::Confirmed:
        wxGetApp().CloseProgressWindow();
        ApplyConfirmed(reply.m_row["aid"]);
        return;
    // The window stays open with its input, so the user can correct it and press OK again.
    case ChangeVerdict::Refused:
        wxGetApp().CloseProgressWindow();
        Prompts().MessageBox(RefusalText(reply.m_code), _("Not Saved"), wxOK | wxICON_ERROR);
        return;
    case ChangeVerdict::Unknown:
        // The progress window stays while the service is asked what it did.
        m_failureUnreadable = event.GetLong("rc") != 0 && IsUnreadableReply(event);
        // The flag set above picks the message CheckWithService shows if it cannot ask.
        CheckWithService(reply.m_detail);
        return;
    }
}

// Either the question is queued and HandleCheck ends the wait, or the wait ends here with the
// original failure shown.
void Frameedit::CheckWithService(const wxString& detail)
{
    m_failure = detail;
    wxEVENT request;
    ThreadSend* pool = wxGetApp().RequestPool();
    if (FillVaultCheckRequest(request) && pool != nullptr)
    {
        request.SetCallback(this, ReceiverEdit, "brimelgetdataack");
        if (pool->Post(request, "brimelgetdata"))
            return;
    }
    // Nothing to ask with (the vault did not come from the service): the failure as it came.
    wxGetApp().CloseProgressWindow();
    // No check is under way any more, so a later one must not be taken for the check before a
    // resend.
    m_checkFirst = false;
    if (m_failureUnreadable)
        Prompts().MessageBox(UnreadableReplyText(), _("Unknown Error"), wxOK | wxICON_ERROR);
    else
        ShowConnectivityFailure(detail);
}

void Frameedit::HandleCheck(wxEVENT& event)
{
    wxGetApp().CloseProgressWindow();
    static const Vault noRecords;
    wxString aid;
    const CheckVerdict verdict =
        CheckSave(event, m_records != nullptr ? *m_records : noRecords, m_sent, m_sentCreates, aid);
    // Taken and cleared together, since the Send below may lead to another check that must start
    // without it.
    const bool checkFirst = m_checkFirst;
    m_checkFirst = false;
    if (verdict == CheckVerdict::Done)
    {
        m_unconfirmed = false;
        EditInput now = ReadInput();
        // Later typing matters only when the check came before a new save; in a check straight
        // after sending, the entry is simply confirmed.
        const bool laterChanges = checkFirst && !(now == m_sentInput);
        WipeInput(now);
        if (!laterChanges)
        {
            ApplyConfirmed(aid);
            return;
        }
        // The entry stands as first sent; what was typed since stays for the next OK, as an edit of it.
        TakeConfirmed(aid);
        // The baseline becomes what the service holds, so HasUnsavedChanges reports just the later
        // edits.
        WipeInput(m_filled);
        m_filled = m_sentInput;
        if (m_changed)
            m_changed();
        Prompts().MessageBox(_("The service had saved the entry as it was first sent.\nPress OK to save "
                               "your later changes."),
                             _("Saved Earlier"), wxOK | wxICON_INFORMATION);
        return;
    }
    // The service does not have the change, so sending it again cannot double it. If OK was
    // pressed for a resend, it goes out now with the decision kept by OnSave; otherwise the user
    // is told and the next OK sends without a check.
    if (verdict == CheckVerdict::NotDone)
    {
        m_unconfirmed = false;
        if (checkFirst)
        {
            // Opened again because the wait was closed at the top, and Send expects it.
            wxGetApp().OpenProgressWindow();
            Send(m_decision);
            return;
        }
    }
    else if (m_sentCreates)
        m_unconfirmed = true;
    Prompts().MessageBox(UnconfirmedSaveText(verdict, m_failure), _("Save Not Confirmed"),
                         wxOK | wxICON_ERROR);
}

// Enters the entry as sent into the vault and takes the resulting record as the one being edited.
// Without a vault, a temporary one receives it and only the record is kept.
void Frameedit::TakeConfirmed(const wxString& aid)
{
    Vault scratch;
    Vault& records = m_records != nullptr ? *m_records : scratch;
    const long long now = static_cast<long long>(std::time(nullptr));
    m_record =
        m_sentUpload ? ApplyUploadAck(records, m_sent, aid, now) : ApplyUpdateAck(records, m_sent, aid, now);
}

void Frameedit::ApplyConfirmed(const wxString& aid)
{
    TakeConfirmed(aid);
    // Set before the callbacks, so that a question about unsaved changes asked from them gets no
    // for an answer.
    m_saved = true;
    if (m_changed)
        m_changed();
    NotifyCaller("ok");
}

// The event is neither skipped nor followed by Destroy, so the window stays until whoever opened
// it acts on the notice.
void Frameedit::OnCloseWindow(wxCloseEvent&)
{
    NotifyCaller("ok");
}

// Sends the same "ok" as a save does, so the action does not tell the two apart; a saved change is
// announced through m_changed.
void Frameedit::OnCancel(wxCommandEvent&)
{
    NotifyCaller("ok");
}

void Frameedit::NotifyCaller(const wxString& action)
{
    // A request that cannot be answered under this name gets no notice.
    if (!CanReply(m_request, "_callbackdone"))
        return;
    wxEVENT reply = NewReply(m_request);
    reply.SetString("action", action);
    SendReply(m_request, reply, "_callbackdone");
}
