#pragma once

#include "ui/dialogs/FBdialoggrid.h"
#include "ui/dialogs/FBdialogmirelo.h"
#include "ui/dialogs/FBdialogyubikey.h"

#include <vector>

#include <wx/string.h>

// The YubiKey prompt; type "googleauth" turns it into the Google Authenticator prompt.
class Dialogyubikey : public FBdialogyubikey
{
  public:
    // `parent`: the window the dialog stands over.
    Dialogyubikey(const wxString& username, const wxString& type, wxWindow* parent = nullptr);

    wxString GetCode() const;
    bool IsCodeValid() const;
    // The field the user types into (the YubiKey or the Google code field).
    wxTextCtrl* CodeField() const;
    wxString LostDeviceTarget() const;

  protected:
    void OnCodeEnter(wxCommandEvent& event) override;
    void OnAuthenticate(wxCommandEvent& event) override;
    void OnLostDevice(wxHyperlinkEvent& event) override;

  private:
    wxString m_username;
    wxString m_type;
};

// The Mirelo prompt; `offline` asks for the application's offline password instead.
class Dialogmirelo : public FBdialogmirelo
{
  public:
    Dialogmirelo(const wxString& username, bool offline, wxWindow* parent = nullptr);

    wxString GetCode() const;
    bool HasCode() const;
    wxTextCtrl* CodeField() const { return m_code; }
    wxString LostDeviceTarget() const;

  protected:
    void OnCodeEnter(wxCommandEvent& event) override;
    void OnAuthenticate(wxCommandEvent& event) override;
    void OnLostDevice(wxHyperlinkEvent& event) override;

  private:
    wxString m_username;
};

// The grid prompt: the challenge's coordinates label the four cells.
class Dialoggrid : public FBdialoggrid
{
  public:
    Dialoggrid(const wxString& username, const wxString& challenge, wxWindow* parent = nullptr);

    bool IsComplete() const;
    wxString GetResponse() const;
    wxTextCtrl* Cell(int index) const { return m_cells[static_cast<std::size_t>(index)]; }
    wxString Label(int index) const;
    wxString LostDeviceTarget() const;
    wxWindow* AuthenticateButton() const;

  protected:
    void OnCellChanged1(wxCommandEvent& event) override
    {
        MoveOn(0);
        event.Skip();
    }
    void OnCellChanged2(wxCommandEvent& event) override
    {
        MoveOn(1);
        event.Skip();
    }
    void OnCellChanged3(wxCommandEvent& event) override
    {
        MoveOn(2);
        event.Skip();
    }
    void OnCellChanged4(wxCommandEvent& event) override
    {
        MoveOn(3);
        event.Skip();
    }
    void OnAuthenticate(wxCommandEvent& event) override;
    void OnLostDevice(wxHyperlinkEvent& event) override;

  private:
    void MoveOn(int cell);
    std::vector<wxString> Cells() const;

    wxString m_username;
};
