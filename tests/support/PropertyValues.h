#pragma once

#include "ground/AppProperties.h"

#include <initializer_list>
#include <utility>

// Sets several text properties at once, in order.
inline void SetStrings(PropertyStore& properties,
                       std::initializer_list<std::pair<TextProperty, const char*>> values)
{
    for (const auto& [property, value] : values)
        property.Set(value, properties);
}
