#pragma once

#include "messaging/Event.h"
#include "messaging/Receivers.h"
#include "ui/dialogs/FBframeedit.h"
#include "vault/Upload.h"
#include "vault/Vault.h"

#include <functional>

#include <wx/weakref.h>

class GeneratorPopup;

// The entry editor: adds a site or a secure note, or edits a site, note or application. It saves its
// own copy of the record to the service and, once the service confirms, applies the copy to the
// record list it was given and tells the window that opened it "ok" under its "editdone" callback.
class Frameedit : public FBframeedit
{
  public:
    // `records` is the main window's record list (its shared folders decide where the entry may go;
    // confirmed changes land in it); `changed` refreshes the lists after a confirmed change. Either may
    // be empty.
    Frameedit(const wxEVENT& request, const Account& record, Vault* records = nullptr,
              std::function<void()> changed = {});
    ~Frameedit() override;

    const Account& Record() const { return m_record; }

    // Whether the fields hold changes that were not saved.
    bool HasUnsavedChanges() const;
    // Empties every field (the vault is locking and the editor goes with it).
    void DiscardInput();

    void OnUploadReply(wxEVENT& event);

  protected:
    void OnCloseWindow(wxCloseEvent& event) override;
    void OnSave(wxCommandEvent& event) override;
    void OnPasswordChanged(wxCommandEvent& event) override;
    void OnGenerate(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;

  private:
    void ChooseLayout();
    // The strength bar and word under the password field, for the password it holds now.
    void ShowStrength();
    void HideRow(wxWindow* control);
    void FillFields();
    EditInput ReadInput() const;
    // Sends the input as the save `decision` says.
    void Send(const SaveDecision& decision);
    void HandleAck(wxEVENT& event, const wxString& rowName, bool upload);
    // Asks the service for the vault, to learn what the save sent last did.
    void CheckWithService(const wxString& detail);
    void HandleCheck(wxEVENT& event);
    // The entry as sent last, confirmed with the id `aid` at this moment, takes its place in the list.
    void TakeConfirmed(const wxString& aid);
    // The save sent last is confirmed: the list shows it, with `aid` for an entry it created.
    void ApplyConfirmed(const wxString& aid);
    void NotifyCaller(const wxString& action);

    wxEVENT m_request;
    Account m_record;
    // The fields as filled from the record, and whether the service confirmed a save since.
    EditInput m_filled;
    bool m_saved = false;
    // The record as sent last, whether that save creates an entry or moves one (not to be sent twice),
    // and what went wrong with its reply.
    Account m_sent;
    EditInput m_sentInput;
    bool m_sentUpload = false;
    bool m_sentCreates = false;
    wxString m_failure;
    bool m_failureUnreadable = false;
    // A save that creates was sent and nobody could tell whether the service made it: the next OK asks
    // the service first (m_checkFirst while that question is out), with the decision it then sends.
    bool m_unconfirmed = false;
    bool m_checkFirst = false;
    SaveDecision m_decision;
    Vault* m_records;
    std::function<void()> m_changed;
    LiveReceiver m_receiver;
    wxWeakRef<GeneratorPopup> m_generator;
};
