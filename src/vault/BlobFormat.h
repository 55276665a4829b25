#pragma once

#include <array>
#include <cstddef>

#include <string_view>

#include "vault/Attributes.h"

// The item layout of the account blob's entry chunks, shared by the reader and the export writer so
// that an exported vault reads back with every value in its place.

enum class Itemcoding
{
    Plain,     // UTF-8 text
    Hex,       // hexadecimal digits of the UTF-8 text
    Encrypted, // ECB raw or CBC raw cipher bytes of the UTF-8 text
};

struct ItemSpec
{
    KnownAttribute m_name;
    Itemcoding m_coding;
};

// "ACCT": a web site, secure note or folder marker; the first MandatoryAccountItems are always there.
extern const std::array<ItemSpec, 29> AccountItems;
constexpr std::size_t MandatoryAccountItems = 12;

// "AACT": an application, every item always there.
extern const std::array<ItemSpec, 15> ApplicationItems;

// Form-field types whose "value" is stored encrypted; other values are plain.
bool IsEncryptedFieldType(std::string_view type);
