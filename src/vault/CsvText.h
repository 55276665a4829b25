#pragma once

#include <array>
#include <string_view>

#include "platform/SecureBytes.h"
#include "vault/Vault.h"

// The plain CSV export: UTF-8 without a byte-order mark, lines joined by a line feed, none after the
// last line. The header "url,username,password,extra,name,grouping,fav", then one line per account
// in vault order: url (an application's "appname"), user name, password, "extra", "name", "group",
// "fav". The text holds every password in clear; it is wiped when freed.
SecureString FormatCsv(const Vault& vault);

// The header's column names, and one account's seven values in that order (views into the account).
extern const std::array<std::string_view, 7> CsvColumns;
std::array<std::string_view, 7> CsvFields(const Account& account);

// One field: a value holding a comma, carriage return, line feed or double quote is enclosed in
// double quotes with each double quote doubled; any other value is written unchanged.
SecureString QuoteCsvField(std::string_view utf8);
