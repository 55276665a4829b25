#pragma once

#include "ui/dialogs/FBdialoggrid.h"
#include "ui/dialogs/FBdialogmirelo.h"
#include "ui/dialogs/FBdialogyubikey.h"

#include <vector>

#include <wx/hyperlink.h>
#include <wx/string.h>

// Shared by the prompts: the icon, the link to `target` (shown only with a user name), a size that
// shows the link whole, the place on the screen.
void PrepareFactorDialog(wxDialog* dialog, wxHyperlinkCtrl* link, const wxString& username,
                         const wxString& target);
// Opens the service's page for a lost device in the browser.
void OpenLostDevicePage(const wxString& url);

// What the second-factor prompts do on top of their layout `Layout`: Authenticate, and Enter in a
// code field, end the dialog with OK; the link opens the page that disables a lost device.
template <class Layout> class FactorDialog : public Layout
{
  public:
    // The page that disables the user's lost device.
    virtual wxString LostDeviceTarget() const = 0;

  protected:
    FactorDialog(const wxString& username, wxWindow* parent) : Layout(parent), m_username(username) {}

    // The end of the prompt's constructor, once its texts are final.
    void Prepare() { PrepareFactorDialog(this, this->m_lostDevice, m_username, LostDeviceTarget()); }

    void OnCodeEnter(wxCommandEvent&) override { this->EndModal(wxID_OK); }
    void OnAuthenticate(wxCommandEvent&) override { this->EndModal(wxID_OK); }
    void OnLostDevice(wxHyperlinkEvent&) override { OpenLostDevicePage(LostDeviceTarget()); }

    wxString m_username;
};

// The YubiKey prompt; type "googleauth" turns it into the Google Authenticator prompt.
class Dialogyubikey : public FactorDialog<FBdialogyubikey>
{
  public:
    // `parent`: the window the dialog stands over.
    Dialogyubikey(const wxString& username, const wxString& type, wxWindow* parent = nullptr);

    wxString GetCode() const;
    bool IsCodeValid() const;
    // The field the user types into (the YubiKey or the Google code field).
    wxTextCtrl* CodeField() const;
    wxString LostDeviceTarget() const override;

  private:
    wxString m_type;
};

// The Mirelo prompt; `offline` asks for the application's offline password instead.
class Dialogmirelo : public FactorDialog<FBdialogmirelo>
{
  public:
    Dialogmirelo(const wxString& username, bool offline, wxWindow* parent = nullptr);

    wxString GetCode() const;
    bool HasCode() const;
    wxTextCtrl* CodeField() const { return m_code; }
    wxString LostDeviceTarget() const override;
};

// The grid prompt: the challenge's coordinates label the four cells.
class Dialoggrid : public FactorDialog<FBdialoggrid>
{
  public:
    Dialoggrid(const wxString& username, const wxString& challenge, wxWindow* parent = nullptr);

    bool IsComplete() const;
    wxString GetResponse() const;
    wxTextCtrl* Cell(int index) const { return m_cells[static_cast<std::size_t>(index)]; }
    wxString Label(int index) const;
    wxString LostDeviceTarget() const override;
    wxWindow* AuthenticateButton() const;

  protected:
    void OnCellChanged(wxCommandEvent& event) override;

  private:
    void MoveOn(int cell);
    std::vector<wxString> Cells() const;
};
