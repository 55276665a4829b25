#pragma once

#include "ground/PropertyStore.h"

#include <initializer_list>
#include <utility>

// Sets several text properties at once, in order.
inline void SetStrings(PropertyStore& properties,
                       std::initializer_list<std::pair<const char*, const char*>> values)
{
    for (const auto& [name, value] : values)
        properties.SetString(name, value);
}
