/*
 * Limits how a vault-changing request is sent, then turns its reply into Confirmed, Refused or
 * Unknown. An Unknown outcome is settled by a second request: FillVaultCheckRequest builds it from
 * the kept email and hash, and CheckSave or CheckDelete parses its reply into a fresh vault and
 * looks there for the change. The text functions word the outcomes that are not a success. The one
 * state kept here is the time-out, which SetChangeControls copies into a request, so a new value
 * reaches only requests prepared after it is set.
 */
#include "session/ChangeOutcome.h"

#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "session/Login.h"
#include "vault/ChangeMatch.h"
#include "vault/VaultParser.h"

#include <atomic>

#include <wx/intl.h>

namespace
{
// Atomic, so one thread may set it while another prepares a request.
std::atomic<long> changeTimeoutSeconds{30};

// Both checks read through here and turn false into CannotTell, so a failed read is not mistaken
// for a missing change.
bool ReadVaultAgain(wxEVENT& reply, Vault& fresh)
{
    // A reply without "rc" counts as failed, and then no document is taken from it.
    const long rc = reply.Has("rc") ? reply.GetLong("rc") : 2;
    XmlHolder holder(rc == 0 ? reply.GetXmlData() : nullptr);
    if (rc == 0)
        reply.SetXmlData(nullptr);
    const LoginOutcome outcome = ReadLoginReply(rc, rc == 0 ? holder.Get() : nullptr, 0);
    if (outcome.step != LoginStep::Success)
        return false;
    // The view points into outcome, which must stay alive until the parse returns.
    return ParseXml(std::string_view(outcome.data.xml.data(), outcome.data.xml.size()),
                    AppProperty::VaultKey.GetOr(wxString()), fresh);
}
} // namespace

bool IsIdempotentChange(const wxString& command, const wxEVENT& request)
{
    if (command != "update")
        return false;
    const auto& strings = request.Strings();
    // Either "appaid" or "appname" makes "appaid" the deciding id. With "appname" alone the lookup
    // below finds nothing, so the update counts as not idempotent.
    const wxString idName = strings.count("appaid") != 0 || strings.count("appname") != 0 ? "appaid" : "aid";
    const auto id = strings.find(idName);
    // "aid" "57" may be sent again; a missing, empty or "0" id may not, which errs towards sending
    // once.
    return id != strings.end() && !id->second.empty() && id->second != "0";
}

void SetChangeTimeoutSeconds(long seconds)
{
    changeTimeoutSeconds = seconds;
}

void SetChangeControls(wxEVENT& request, const wxString& command)
{
    // A retry after a lost reply would make the entry (or the move) a second time.
    if (!IsIdempotentChange(command, request))
        request.SetLong("_retries", 0);
    request.SetLong("_sendtimeout", changeTimeoutSeconds);
    request.SetLong("_rcvtimeout", changeTimeoutSeconds);
}

ChangeReply ReadChangeReply(wxEVENT& reply, const wxString& ackName, const wxString& rowName)
{
    ChangeReply result;
    // The verdict keeps its default, Unknown: a failure on the way back does not show that the
    // service left the request undone.
    if (reply.GetLong("rc") != 0)
    {
        result.m_detail = IsUnreadableReply(reply) ? UnreadableReplyText() : reply.GetString("errordesc");
        return result;
    }
    XmlHolder holder(reply);
    const wxString code = holder.GetXMLRC();
    // Any code other than "OK" is an answer from the service, so the outcome is known and needs no
    // second look at the vault.
    if (code != "OK")
    {
        result.m_verdict = ChangeVerdict::Refused;
        result.m_code = code;
        return result;
    }
    const XmlReply* document = holder.Get();
    Error(document->m_rows.size() == 1, ackName + " error invalid ok xml");
    // Still Unknown in spite of the "OK", because no row tells the caller what was stored.
    if (document->m_rows.empty())
    {
        result.m_detail = _("the service confirmed without saying what it stored");
        return result;
    }
    // Copied, because the result outlives the holder and its document.
    result.m_row = document->m_rows.front();
    Error(result.m_row["_name"] == rowName, ackName + " error invalid ok row xml");
    result.m_row.erase("_name");
    result.m_verdict = ChangeVerdict::Confirmed;
    return result;
}

wxString RefusalText(const wxString& code)
{
    // wxTRANSLATE only marks the texts for the catalogue; wxGetTranslation looks them up at each
    // call, so the static table does not fix the language.
    static const struct
    {
        const char* m_code;
        const char* m_text;
    } refusals[] = {
        {"SERVER_notloggedin", wxTRANSLATE("You are not logged in any more (your session has ended).\n"
                                           "Log in again (File > Open), then try once more.")},
        {"SERVER_aidnotfound", wxTRANSLATE("The service no longer has this entry: it may have been deleted "
                                           "on another device.")},
        {"SERVER_notmember", wxTRANSLATE("You are no longer a member of this shared folder.")},
        {"SERVER_readonly", wxTRANSLATE("This shared folder is read-only.")},
        {"SERVER_badrequest", wxTRANSLATE("The service could not read the request.")},
        {"SERVER_unknowncmd", wxTRANSLATE("The service does not know this request.")},
        {"SERVER_storeerror", wxTRANSLATE("The service could not store the change.")},
    };
    for (const auto& refusal : refusals)
        if (code == refusal.m_code)
            return wxString::Format(_("The service refused the change.\n%s\n(code %s)"),
                                    wxGetTranslation(refusal.m_text), code);
    // A code missing from the table is still shown, so the user can quote it.
    return wxString::Format(_("The service refused the change with the code \"%s\"."), code);
}

bool FillVaultCheckRequest(wxEVENT& request)
{
    const wxString email = AppProperty::Email.GetOr(wxString());
    const wxString hash = AppProperty::VaultPasswordHash.GetOr(wxString());
    if (email.empty() || hash.empty())
        return false;
    // Without an iteration count, as the re-sent log-in: the kept hash was derived with the right one.
    FillFactorRequest(request, email, hash, wxString(), wxString(), wxString());
    return true;
}

CheckVerdict CheckSave(wxEVENT& reply, const Vault& known, const Account& record, bool created, wxString& aid)
{
    Vault fresh;
    if (!ReadVaultAgain(reply, fresh))
        return CheckVerdict::CannotTell;
    // A new entry has no id to search by yet, so it is found by comparison with the list before
    // the save. `aid` is written only in this branch, and ends up empty on NotDone.
    if (created)
    {
        aid = FindCreatedEntry(fresh, known, record);
        return aid.empty() ? CheckVerdict::NotDone : CheckVerdict::Done;
    }
    return HoldsSavedEntry(fresh, record) ? CheckVerdict::Done : CheckVerdict::NotDone;
}

// Needs no earlier list, unlike CheckSave: the ids already name what has to be gone.
CheckVerdict CheckDelete(wxEVENT& reply, const wxString& ids)
{
    Vault fresh;
    if (!ReadVaultAgain(reply, fresh))
        return CheckVerdict::CannotTell;
    return DeletedEntriesGone(fresh, ids) ? CheckVerdict::Done : CheckVerdict::NotDone;
}

wxString UnconfirmedSaveText(CheckVerdict verdict, const wxString& detail)
{
    // Any verdict but NotDone gets the "could not be asked" text below, so callers deal with Done
    // first.
    if (verdict == CheckVerdict::NotDone)
        return wxString::Format(_("The entry was not saved: no answer came from the service (%s), and "
                                  "the service does not have it.\nPress OK to save it again."),
                                detail);
    return wxString::Format(_("No answer came from the service (%s), and it could not be asked whether it "
                              "saved the entry.\nPress OK to try again: the service is asked first, and "
                              "the entry is sent only if it does not have it."),
                            detail);
}

wxString UnconfirmedDeleteText(CheckVerdict verdict, const wxString& detail)
{
    if (verdict == CheckVerdict::NotDone)
        return wxString::Format(_("Nothing was deleted: no answer came from the service (%s), and it "
                                  "still has the entries."),
                                detail);
    return wxString::Format(_("No answer came from the service (%s), and it could not be asked whether it "
                              "deleted the entries.\nLog in again to see the vault as the service holds "
                              "it."),
                            detail);
}
