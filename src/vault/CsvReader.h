#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "platform/SecureBytes.h"
#include "vault/Vault.h"

// Reads CSV text (RFC 4180 style): fields separated by ",", records by a line feed or a carriage
// return and line feed; a field in double quotes may hold commas, line breaks and doubled quotes. One
// line break after the last record is allowed. The fields hold passwords in clear; they are wiped when
// freed.

using CsvRow = std::vector<SecureString>;

struct CsvLimits
{
    std::size_t m_maxBytes = 256u * 1024u * 1024u;
    std::size_t m_maxRows = 1'000'000;
    std::size_t m_maxFields = 64; // per row
};

// False with `problem` naming the line (counted from 1) and the fault, never a value; `rows` then
// holds what was read before it.
bool ReadCsv(std::string_view text, std::vector<CsvRow>& rows, wxString& problem,
             const CsvLimits& limits = {});

// The rows read back from a CSV export against the rows FormatCsv gives for `vault`, field by field:
// empty when they agree, else the first differing line, its entry's name and the column.
wxString FirstCsvDifference(const std::vector<CsvRow>& rows, const Vault& vault);
