// Text members of a request's "data", for the routes that take only texts.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "http_open_api/product/common_module/middleware/context.h"

namespace api {

using TextField = std::pair<const char*, std::optional<std::string>*>;

// Fills each field from the body's "data" (absent or null: left empty);
// false when the body does not decode or a member is not a text.
bool DecodeTexts(const Context& ctx, std::initializer_list<TextField> fields);

// The text, or "" when absent.
inline std::string TextOf(const std::optional<std::string>& v)
{
    return v ? *v : std::string();
}

}  // namespace api
