/*
 * Parses CSV text into records in a single forward pass and checks such records against a vault.
 * ReadCsv moves one position through the text, reading a field and then deciding by the byte after
 * it whether the record goes on, ends or is malformed. FirstCsvDifference takes the parsed rows
 * and compares them with the header and values that the export side supplies, stopping at the
 * first mismatch.
 */
#include "vault/CsvReader.h"

#include "vault/CsvText.h"
#include "vault/SecretText.h"

#include <wx/intl.h>

namespace
{
bool LineBreakAt(std::string_view text, std::size_t at, std::size_t& length)
{
    if (text[at] == '\n')
        length = 1;
    else if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
        length = 2;
    else
        return false;
    return true;
}
} // namespace

bool ReadCsv(std::string_view text, std::vector<CsvRow>& rows, wxString& problem, const CsvLimits& limits)
{
    rows.clear();
    problem.clear();
    if (text.size() > limits.m_maxBytes)
    {
        problem = wxString::Format(_("the CSV text is larger than %zu bytes"), limits.m_maxBytes);
        return false;
    }
    std::size_t line = 1;
    std::size_t at = 0;
    const auto fail = [&](const wxString& what)
    {
        problem = wxString::Format(_("line %zu: %s"), line, what);
        return false;
    };
    // A line break at the very end leaves nothing to read, so it adds no record. An empty line
    // elsewhere gives a record with one empty field.
    while (at < text.size())
    {
        // Checked only while text remains, so a file with exactly the permitted number of records
        // passes.
        if (rows.size() == limits.m_maxRows)
            return fail(wxString::Format(_("more than %zu records"), limits.m_maxRows));
        CsvRow row;
        // A quoted field may run over many lines; if its closing quote is missing, the error names
        // the line where the record began, not the end of the text.
        const std::size_t recordLine = line;
        bool recordEnds = false;
        while (!recordEnds)
        {
            if (row.size() == limits.m_maxFields)
                return fail(wxString::Format(_("more than %zu fields"), limits.m_maxFields));
            SecureString field;
            // The position may be at the end here: the text "a," has a second, empty field after
            // its comma.
            if (at < text.size() && text[at] == '"')
            {
                ++at;
                for (;;)
                {
                    if (at >= text.size())
                    {
                        line = recordLine;
                        return fail(_("a quoted field is not closed"));
                    }
                    const char c = text[at++];
                    if (c == '"')
                    {
                        // Two quotes in a row stand for one; a single quote closes the field.
                        if (at < text.size() && text[at] == '"')
                        {
                            field.push_back('"');
                            ++at;
                            continue;
                        }
                        break;
                    }
                    // Only the line feed is counted, so a quoted carriage return and line feed
                    // keep both bytes but advance the line number once.
                    if (c == '\n')
                        ++line;
                    field.push_back(c);
                }
            }
            else
            {
                while (at < text.size() && text[at] != ',' && text[at] != '\n' && text[at] != '\r')
                {
                    if (text[at] == '"')
                        return fail(_("a double quote in a field that is not quoted"));
                    field.push_back(text[at++]);
                }
            }
            // Both branches stop on the byte after the field, which must be a comma, a line break
            // or the end of the text.
            row.push_back(std::move(field));
            std::size_t breakLength = 0;
            if (at >= text.size())
                recordEnds = true;
            else if (text[at] == ',')
                ++at;
            else if (LineBreakAt(text, at, breakLength))
            {
                at += breakLength;
                ++line;
                recordEnds = true;
            }
            else if (text[at] == '\r')
                return fail(_("a carriage return without a line feed"));
            else
                return fail(_("a quoted field is followed by other text"));
        }
        rows.push_back(std::move(row));
    }
    return true;
}

wxString FirstCsvDifference(const std::vector<CsvRow>& rows, const Vault& vault)
{
    if (rows.empty())
        return _("the CSV file has no header line");
    const CsvRow& header = rows.front();
    bool headerMatches = header.size() == CsvColumns.size();
    // The size test comes first and also ends the loop, so CsvColumns is never indexed past its
    // end.
    for (std::size_t i = 0; headerMatches && i < header.size(); ++i)
        headerMatches = std::string_view(header[i]) == CsvColumns[i];
    if (!headerMatches)
        return _("the CSV file's header line differs");
    // The subtraction leaves out the header and cannot wrap, because empty rows were turned away
    // above.
    if (rows.size() - 1 != vault.m_accounts.size())
        return wxString::Format(_("%zu entries were written but %zu read back"), vault.m_accounts.size(),
                                rows.size() - 1);
    for (std::size_t i = 0; i < vault.m_accounts.size(); ++i)
    {
        const Account& account = vault.m_accounts[i];
        const CsvRow& row = rows[i + 1];
        // The expected values come from CsvFields, not straight from the account, so a withheld
        // password is expected to be empty here too.
        const std::array<std::string_view, 7> fields = CsvFields(account);
        const wxString name = TextFromUtf8(account.m_attributes.Get(KnownAttribute::Name));
        // The record's position, counted as records: the header is record 1.
        if (row.size() != fields.size())
            return wxString::Format(_("record %zu (the entry \"%s\") has %zu fields instead of %zu"), i + 2,
                                    name, row.size(), fields.size());
        for (std::size_t column = 0; column < fields.size(); ++column)
            if (std::string_view(row[column]) != fields[column])
                return wxString::Format(_("record %zu (the entry \"%s\") differs in its column \"%s\""),
                                        i + 2, name, TextFromUtf8(CsvColumns[column]));
    }
    return wxString();
}
