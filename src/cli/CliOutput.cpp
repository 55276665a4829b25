/*
 * Turns a vault, or results worked out from it, into the finished text of a command as one
 * returned string. The lookups (FindGroupRow, FindEntry, ShownEntries) settle which rows or
 * accounts are meant, and the Format functions then build either a JSON document or plain text
 * from them. Vault text is encoded at the last step, by JsonString for JSON and by PlainCell for a
 * table, so the helpers that join the pieces paste what they are given. No state is kept between
 * calls. WithJsonWarnings works on a document that is already complete, so it has to come last.
 */
#include "cli/CliOutput.h"

#include "vault/ListModel.h"
#include "vault/SecretText.h"

#include <wx/intl.h>

#include <algorithm>

namespace
{
// The length is fixed, so the mask does not tell how long the hidden text is.
const wxString Masked = "********";

// Cuts the right end only; leading blanks stay part of the name.
wxString Trimmed(const wxString& text)
{
    wxString copy = text;
    copy.Trim(true);
    return copy;
}

wxString JsonBool(bool value)
{
    return value ? "true" : "false";
}

// "key":value pairs joined into an object.
wxString JsonObject(const std::vector<std::pair<const char*, wxString>>& members)
{
    // Values are pasted in as they stand, so text must have been through JsonString first, while
    // numbers, null and nested objects go in bare: the value 3 for "count" gives {"count":3}.
    wxString text = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        if (i > 0)
            text << ",";
        text << JsonString(members[i].first) << ":" << members[i].second;
    }
    return text + "}";
}

wxString JsonArray(const std::vector<wxString>& items)
{
    // As in JsonObject, the items must already be JSON; no items give [].
    wxString text = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            text << ",";
        text << items[i];
    }
    return text + "]";
}

bool IsShownEntry(const Account& account)
{
    return !IsGroupPlaceholder(account);
}

// Notes as plain text: each line indented under the field names, control characters replaced.
wxString IndentedNotes(const wxString& notes, std::size_t indent)
{
    // The first line gets no indent, because the caller has already written the label in front of
    // it. The notes are split before PlainCell sees them, as it would turn the line breaks into
    // blanks.
    wxString text;
    wxString line;
    auto flush = [&](bool last)
    {
        text << PlainCell(line);
        if (!last)
            text << "\n" << wxString(' ', indent);
        line.clear();
    };
    for (std::size_t i = 0; i < notes.length(); ++i)
    {
        wxUniChar ch = notes[i];
        // Drops the CR of a CR LF pair so that the pair counts as one break: "a\r\nb" gives two
        // lines, not three. A CR on its own still ends a line.
        if (ch == '\r' && i + 1 < notes.length() && notes[i + 1] == '\n')
            continue;
        if (ch == '\n' || ch == '\r')
            flush(false);
        else
            line += ch;
    }
    // The last line has no break after it, so it is written here, without a line feed; the caller
    // adds that.
    flush(true);
    return text;
}
} // namespace

wxString JsonString(const wxString& text)
{
    wxString quoted = "\"";
    for (wxUniChar ch : text)
    {
        const wxUint32 code = ch.GetValue();
        switch (code)
        {
        case '"':
            quoted << "\\\"";
            break;
        case '\\':
            quoted << "\\\\";
            break;
        case '\n':
            quoted << "\\n";
            break;
        case '\r':
            quoted << "\\r";
            break;
        case '\t':
            quoted << "\\t";
            break;
        default:
            if (code < 0x20 || code == 0x7f)
                quoted << wxString::Format("\\u%04x", static_cast<unsigned>(code));
            else
                quoted << ch;
        }
    }
    return quoted + "\"";
}

wxString PlainCell(const wxString& text)
{
    // Each character gives exactly one character, so a cell keeps its length. Replacing the line
    // breaks keeps a table row on one line, and an escape character (0x1b) in an entry's name
    // reaches the terminal as "?", not as the start of a control sequence. The range 0x80 to 0x9f
    // holds the second set of control characters, which some terminals also obey.
    wxString cell;
    cell.reserve(text.length());
    for (wxUniChar ch : text)
    {
        const wxUint32 code = ch.GetValue();
        if (code == '\n' || code == '\r' || code == '\t')
            cell << ' ';
        else if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0))
            cell << '?';
        else
            cell << ch;
    }
    return cell;
}

wxString AlignedTable(const std::vector<std::vector<wxString>>& rows)
{
    // The widths need a full pass before the first line can be written. The list grows as longer
    // rows turn up, so rows may differ in their number of cells.
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t column = 0; column < row.size(); ++column)
        {
            if (widths.size() <= column)
                widths.push_back(0);
            widths[column] = std::max(widths[column], row[column].length());
        }
    wxString text;
    for (const auto& row : rows)
    {
        wxString line;
        for (std::size_t column = 0; column < row.size(); ++column)
        {
            // With a column width of 5, the cell "ab" is followed by 5 - 2 + 2 = 5 blanks, so the
            // next column starts at offset 7, two blanks after the widest cell.
            line << row[column];
            if (column + 1 < row.size())
                line << wxString(' ', widths[column] - row[column].length() + 2);
        }
        // Removes the padding left over when the last cells are empty. A row of empty cells thus
        // becomes an empty line, which FormatGroups uses as a separator.
        line.Trim(true);
        text << line << "\n";
    }
    return text;
}

std::vector<GroupCount> VaultGroups(const Vault& vault)
{
    // Groups and views are collected apart, so that the views end up last however GroupLines mixes
    // them; FormatGroups depends on that order.
    std::vector<GroupCount> groups;
    std::vector<GroupCount> views;
    for (const GroupLine& line : GroupLines(vault))
    {
        // The name is compared with SearchResults before it is trimmed, since the view names can
        // carry trailing blanks.
        if (!line.m_special)
            groups.push_back({line.m_name, line.m_count, false});
        else if (line.m_name != Groupview::SearchResults())
            views.push_back({Trimmed(line.m_name), line.m_count, true});
    }
    // The views are appended in reverse of the order the window shows them.
    groups.insert(groups.end(), views.rbegin(), views.rend());
    return groups;
}

wxString FormatGroups(const std::vector<GroupCount>& groups, bool json)
{
    if (json)
    {
        std::vector<wxString> items;
        for (const GroupCount& group : groups)
            items.push_back(JsonObject({{"name", JsonString(group.m_name)},
                                        {"count", wxString::Format("%ld", group.m_count)},
                                        {"view", JsonBool(group.m_view)}}));
        return JsonObject({{"groups", JsonArray(items)}}) + "\n";
    }
    std::vector<std::vector<wxString>> rows{{_("GROUP"), _("COUNT")}};
    bool viewsStarted = false;
    for (const GroupCount& group : groups)
    {
        // The first view gets an empty row before it. The flag keeps this to one row, which parts
        // the two kinds cleanly because VaultGroups puts the views after the groups.
        if (group.m_view && !viewsStarted)
        {
            viewsStarted = true;
            rows.push_back({wxString(), wxString()});
        }
        rows.push_back({PlainCell(group.m_name), wxString::Format("%ld", group.m_count)});
    }
    return AlignedTable(rows);
}

wxString FormatAudit(const Vault& vault, const SecurityReport& report, bool json)
{
    // m_account is used as an index into m_accounts without a check, so the report must have been
    // made from this same vault, with its accounts unchanged since.
    auto text = [&vault](const ReportRow& row, AttributeName name)
    { return vault.m_accounts[row.m_account].m_attributes.GetText(name); };
    auto user = [&vault](const ReportRow& row)
    {
        const std::string_view name = GetAccountUsername(vault.m_accounts[row.m_account]);
        return wxString::FromUTF8(name.data(), name.size());
    };
    if (json)
    {
        // Each finding has the same keys: reuseGroup is null unless the reason is Reused. Groups
        // are counted from 0 in the report and from 1 in the output, so m_reuseGroup 0 is written
        // as 1.
        std::vector<wxString> items;
        for (const ReportRow& row : report.m_rows)
            items.push_back(JsonObject({{"id", JsonString(EntryId(vault.m_accounts[row.m_account]))},
                                        {"group", JsonString(text(row, KnownAttribute::Group))},
                                        {"name", JsonString(text(row, KnownAttribute::Name))},
                                        {"username", JsonString(user(row))},
                                        {"reason", JsonString(WeaknessKey(row.m_reason))},
                                        {"reuseGroup", row.m_reason == Weakness::Reused
                                                           ? wxString::Format("%d", row.m_reuseGroup + 1)
                                                           : wxString("null")}}));
        return JsonObject({{"findings", JsonArray(items)},
                           {"analysed", wxString::Format("%zu", report.m_analysed)},
                           {"sharedNotAnalysed", wxString::Format("%zu", report.m_hidden)},
                           {"complete", JsonBool(report.m_complete)}}) +
               "\n";
    }
    std::vector<std::vector<wxString>> rows{{_("REASON"), _("GROUP"), _("NAME"), _("USER NAME")}};
    for (const ReportRow& row : report.m_rows)
    {
        wxString reason = WeaknessText(row.m_reason);
        // The same shift by one as in the JSON form, so both name a reuse group by the same
        // number.
        if (row.m_reason == Weakness::Reused)
            reason += wxString::Format(" (%d)", row.m_reuseGroup + 1);
        rows.push_back({reason, PlainCell(text(row, KnownAttribute::Group)),
                        PlainCell(text(row, KnownAttribute::Name)), PlainCell(user(row))});
    }
    // The second number counts rows of the report, that is findings, not entries.
    wxString summary =
        wxString::Format(_("%zu entries analysed, %zu findings"), report.m_analysed, report.m_rows.size());
    if (report.m_hidden > 0)
        summary += wxString::Format(_("; %zu shared with you with a hidden password, not analysed"),
                                    report.m_hidden);
    if (!report.m_complete)
        summary += _("; the analysis did not finish: this report is partial");
    return AlignedTable(rows) + summary + "\n";
}

bool FindGroupRow(const Vault& vault, const wxString& text, wxString& row)
{
    // Vault groups are tried first, so a group whose name is exactly the text wins over a built-in
    // view of that name.
    for (const GroupLine& line : GroupLines(vault))
        if (!line.m_special && line.m_name == text)
        {
            row = line.m_name;
            return true;
        }
    for (const wxString& view :
         {Groupview::All(), Groupview::Favorites(), Groupview::Applications(), Groupview::SecureNotes(),
          Groupview::GeneratedPasswords(), Groupview::AlwaysAutologin(), Groupview::NeverAutofill()})
        if (Trimmed(view).IsSameAs(Trimmed(text), false))
        {
            // Hands back the view's own name, with its trailing blanks and letter case, not the
            // text typed. When nothing matches, row is left as it was.
            row = view;
            return true;
        }
    return false;
}

wxString EntryId(const Account& account)
{
    return account.m_attributes.GetText(EntryIdName(account));
}

wxString EntryType(const Account& account)
{
    // There is no default case, so a compiler can warn when a kind is added to EntryKind. The
    // words are not translated, as they are also values in the JSON form.
    switch (GetEntryKind(account))
    {
    case EntryKind::Site:
        return "site";
    case EntryKind::SecureNote:
        return "note";
    case EntryKind::Application:
        return "application";
    case EntryKind::FolderMarker:
        break;
    }
    return "folder";
}

std::vector<std::size_t> ShownEntries(const Vault& vault, const std::vector<std::size_t>& indices)
{
    // Indices past the end of the vault are dropped; the order of the rest is kept, and so are
    // repeats.
    std::vector<std::size_t> shown;
    for (std::size_t index : indices)
        if (index < vault.m_accounts.size() && IsShownEntry(vault.m_accounts[index]))
            shown.push_back(index);
    return shown;
}

wxString FormatEntries(const Vault& vault, const std::vector<std::size_t>& indices, bool json)
{
    std::vector<wxString> items;
    std::vector<std::vector<wxString>> rows{
        {_("ID"), _("TYPE"), _("GROUP"), _("NAME"), _("USERNAME"), _("URL")}};
    for (std::size_t index : indices)
    {
        // The index is not checked here, so pass indices that came through ShownEntries or are
        // otherwise known to lie in the vault.
        const Account& account = vault.m_accounts[index];
        // The order must match the headings above and the numbered cells in the JSON object below.
        const wxString cells[] = {EntryId(account),
                                  EntryType(account),
                                  account.m_attributes.GetText(KnownAttribute::Group),
                                  account.m_attributes.GetText(KnownAttribute::Name),
                                  TextFromUtf8(GetAccountUsername(account)),
                                  UrlCellText(account)};
        if (json)
            items.push_back(JsonObject({{"id", JsonString(cells[0])},
                                        {"type", JsonString(cells[1])},
                                        {"group", JsonString(cells[2])},
                                        {"name", JsonString(cells[3])},
                                        {"username", JsonString(cells[4])},
                                        {"url", JsonString(cells[5])}}));
        else
        {
            std::vector<wxString> row;
            for (const wxString& cell : cells)
                row.push_back(PlainCell(cell));
            rows.push_back(row);
        }
    }
    if (json)
        return JsonObject({{"entries", JsonArray(items)}}) + "\n";
    return AlignedTable(rows);
}

FindOutcome FindEntry(const Vault& vault, const wxString& nameOrId, std::size_t& index)
{
    using Rule = bool (*)(const Account&, const wxString&);
    // Ordered from strict to loose. A looser rule is tried only when the stricter ones matched
    // nothing, so an entry's id wins over another entry's equal name.
    const Rule rules[] = {
        [](const Account& account, const wxString& text) { return EntryId(account) == text; },
        [](const Account& account, const wxString& text)
        { return account.m_attributes.GetText(KnownAttribute::Name) == text; },
        [](const Account& account, const wxString& text)
        { return account.m_attributes.GetText(KnownAttribute::Name).IsSameAs(text, false); }};
    for (Rule rule : rules)
    {
        std::size_t found = 0;
        for (std::size_t i = 0; i < vault.m_accounts.size(); ++i)
        {
            const Account& account = vault.m_accounts[i];
            if (!IsShownEntry(account) || !rule(account, nameOrId))
                continue;
            // Keeps the first match while counting them all. The index is therefore also set when
            // the outcome is Several, and means something to the caller only with Found.
            if (found++ == 0)
                index = i;
        }
        if (found == 1)
            return FindOutcome::Found;
        // Several matches end the search, since a looser rule could not narrow them down. With
        // entries "Mail" and "mail", the text "mail" finds the second by exact name, while "MAIL"
        // gets as far as the last rule and gives Several.
        if (found > 1)
            return FindOutcome::Several;
    }
    return FindOutcome::NotFound;
}

bool RevealRefused(const Account& account, bool reveal)
{
    return reveal && IsSharedIn(account);
}

wxString FormatEntry(const Account& account, bool reveal, bool json)
{
    const wxString password = TextFromUtf8(GetAccountPassword(account));
    // Tests for a shared-in entry again, so its password stays masked even if the caller did not
    // ask RevealRefused first.
    const bool passwordShown = reveal && !IsSharedIn(account);
    const wxString& notes = account.m_attributes.GetText(KnownAttribute::Extra);
    // Empty notes count as shown, so a mask or null always means that there are notes being
    // withheld.
    const bool notesShown = reveal || !IsProtected(account) || notes.empty();
    // Zero stands for no known time and becomes null in the JSON form.
    const long long modified = ModifiedSeconds(account.m_attributes.Get(KnownAttribute::LastTouch));
    if (json)
        return JsonObject(
                   {{"entry",
                     JsonObject({{"id", JsonString(EntryId(account))},
                                 {"type", JsonString(EntryType(account))},
                                 {"group", JsonString(account.m_attributes.GetText(KnownAttribute::Group))},
                                 {"name", JsonString(account.m_attributes.GetText(KnownAttribute::Name))},
                                 {"username", JsonString(TextFromUtf8(GetAccountUsername(account)))},
                                 {"url", JsonString(UrlCellText(account))},
                                 {"password", passwordShown ? JsonString(password) : wxString("null")},
                                 {"notes", notesShown ? JsonString(notes) : wxString("null")},
                                 {"favorite", JsonBool(IsFlagSet(account, KnownAttribute::Fav))},
                                 {"protected", JsonBool(IsProtected(account))},
                                 {"shared_in", JsonBool(IsSharedIn(account))},
                                 {"modified", modified != 0 ? wxString::Format("%lld", modified)
                                                            : wxString("null")}})}}) +
               "\n";

    // An empty password is printed as empty even without reveal, so the plain text does not put a
    // mask where there is nothing to hide. The JSON form gives null whenever the password is not
    // shown.
    const std::vector<std::pair<wxString, wxString>> fields = {
        {_("Name"), account.m_attributes.GetText(KnownAttribute::Name)},
        {_("Id"), EntryId(account)},
        {_("Type"), EntryType(account)},
        {_("Group"), account.m_attributes.GetText(KnownAttribute::Group)},
        {_("URL"), UrlCellText(account)},
        {_("Username"), TextFromUtf8(GetAccountUsername(account))},
        {_("Password"), passwordShown || password.empty() ? password : Masked},
        {_("Favorite"), IsFlagSet(account, KnownAttribute::Fav) ? _("Yes") : _("No")},
        {_("Modified"), ModifiedText(modified)}};
    // Starts from the Notes label, which is not among the fields because its value can run over
    // several lines. The labels are translated, so the width has to be measured.
    std::size_t width = _("Notes").length();
    for (const auto& [name, value] : fields)
        width = std::max(width, name.length());
    wxString text;
    // Values start at offset width + 2, after the colon and at least one blank. With a longest
    // label of 8, "Name" is followed by a colon and 8 - 4 + 1 = 5 blanks, so its value starts at
    // 10. IndentedNotes is given the same offset to line up the later lines of the notes.
    for (const auto& [name, value] : fields)
        text << name << ":" << wxString(' ', width - name.length() + 1) << PlainCell(value) << "\n";
    text << _("Notes") << ":" << wxString(' ', width - _("Notes").length() + 1)
         << (notesShown ? IndentedNotes(notes, width + 2) : Masked) << "\n";
    return text;
}

wxString FormatExport(const wxString& path, const wxString& format, std::size_t entries, bool json)
{
    // The path goes out whole here, with its control characters escaped, while the plain sentence
    // below replaces them and leaves out the format.
    if (json)
        return JsonObject({{"exported", JsonObject({{"path", JsonString(path)},
                                                    {"format", JsonString(format)},
                                                    {"entries", wxString::Format("%zu", entries)}})}}) +
               "\n";
    return wxString::Format(_("Exported %zu entries to %s\n"), entries, PlainCell(path));
}

wxString WithJsonWarnings(const wxString& json, const std::vector<wxString>& warnings)
{
    // Searching from the end finds the brace that closes the outermost object. Without a brace
    // there is no object to add to, and the text is returned unchanged.
    const int close = json.Find('}', true);
    if (close == wxNOT_FOUND)
        return json;
    std::vector<wxString> items;
    for (const wxString& warning : warnings)
        items.push_back(JsonString(warning));
    // A comma is needed only after an existing member. {"entries":[]} becomes
    // {"entries":[],"warnings":["x"]}, while {} becomes {"warnings":["x"]}. The closing brace and
    // the line feed after it are carried over by Mid.
    const bool emptyObject = json.Left(close).Strip(wxString::both).EndsWith("{");
    return json.Left(close) + (emptyObject ? "" : ",") + JsonString("warnings") + ":" + JsonArray(items) +
           json.Mid(close);
}
