#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The form coding of request bodies ("application/x-www-form-urlencoded"), also used to keep a
// record's named values in one database column.

using Form = std::map<std::string, std::string>;

// The fields of a body "k=v&k=v" ("+" is a blank, "%XX" a byte). Nothing when an escape is broken or
// a key or value is not valid UTF-8. A later field replaces an earlier one of the same name.
std::optional<Form> ParseForm(std::string_view body);

// The fields joined in key order, every byte outside [A-Za-z0-9-_.~] escaped as "%XX".
std::string EncodeForm(const Form& form);

// The value of `name`, or the empty text.
const std::string& FormValue(const Form& form, const std::string& name);
