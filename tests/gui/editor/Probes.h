/*
 * Gives the editor and export tests a way into windows whose controls and handlers are not public,
 * and something to stand on either side of them. CallerProbe makes the request that a window is
 * opened with and records the reply that comes back, while ScriptedPrompts answers the message
 * boxes in between. The two window probes widen access to the controls and call the handlers
 * directly.
 */
#pragma once

#include "ground/UserPrompts.h"
#include "messaging/Event.h"
#include "messaging/Receivers.h"
#include "support/RecordingPrompts.h"
#include "ui/dialogs/Frameedit.h"
#include "ui/dialogs/Frameexport.h"

#include <vector>

#include <wx/frame.h>

// Scripted answers for the message boxes of one test, in place of the application's dialogs.
class ScriptedPrompts : public RecordingPrompts
{
  public:
    // SetPrompts returns the prompts in force until now, and the destructor puts them back. Nested
    // objects must therefore go in the reverse order of their creation.
    ScriptedPrompts() : m_previous(SetPrompts(this)) {}
    ~ScriptedPrompts() override { SetPrompts(m_previous); }

  private:
    UserPrompts* m_previous;
};

// Stands in for the main window: receives "editdone" / "exportdone" and keeps what they said.
class CallerProbe : public wxFrame
{
  public:
    CallerProbe() : wxFrame(nullptr, wxID_ANY, "caller"), m_receiver(this)
    {
        // The id must match the one Request puts into the callback, or the replies would never
        // reach OnReply.
        Bind(wxEVT_BRIMEL, &CallerProbe::OnReply, this, ReceiverFrame);
    }
    wxEVENT Request(const wxString& callback)
    {
        wxEVENT request;
        request.SetCallback(this, ReceiverFrame, callback);
        return request;
    }
    void OnReply(wxEVENT& event)
    {
        // One entry goes into each list per reply, even when there is no "filepath", so the same
        // index refers to the same reply in all three.
        m_commands.push_back(event.GetString("cmd"));
        m_actions.push_back(event.GetString("action"));
        m_paths.push_back(event.Has("filepath") ? event.GetString("filepath") : wxString());
    }
    std::vector<wxString> m_commands;
    std::vector<wxString> m_actions;
    std::vector<wxString> m_paths;

  private:
    LiveReceiver m_receiver;
};

// The editor with its controls reachable from the tests.
class EditProbe : public Frameedit
{
  public:
    using FBframeedit::m_buttonOk;
    using FBframeedit::m_checkFavorite;
    using FBframeedit::m_comboGroup;
    using FBframeedit::m_labelUrl;
    using FBframeedit::m_textName;
    using FBframeedit::m_textNotes;
    using FBframeedit::m_textPassword;
    using FBframeedit::m_textUrl;
    using FBframeedit::m_textUsername;
    using Frameedit::Frameedit;
    // Calls the save handler directly, so the window need not be shown and no click has to be
    // simulated.
    void Save()
    {
        wxCommandEvent event(wxEVT_BUTTON, m_buttonOk->GetId());
        OnSave(event);
    }
};

class ExportProbe : public Frameexport
{
  public:
    using FBframeexport::m_buttonRemoveLocation;
    using FBframeexport::m_checkRememberPassword;
    using FBframeexport::m_comboLocation;
    using FBframeexport::m_iconLocationError;
    using FBframeexport::m_iconPasswordError;
    using FBframeexport::m_radioCsv;
    using FBframeexport::m_radioEncrypted;
    using FBframeexport::m_textLocationError;
    using FBframeexport::m_textPassword;
    using FBframeexport::m_textPasswordError;
    using Frameexport::Frameexport;
    // Runs the whole export before returning; any question it asks needs its answer queued
    // beforehand.
    void Export()
    {
        wxCommandEvent event(wxEVT_BUTTON);
        OnExport(event);
    }
    void Cancel()
    {
        wxCommandEvent event(wxEVT_BUTTON);
        OnCancel(event);
    }
};
