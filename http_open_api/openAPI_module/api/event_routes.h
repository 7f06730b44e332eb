// The handlers of the event subscription routes, shared by the legacy routes
// (authentication API) and the V1/V3 routes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "http_open_api/openAPI_module/api/api.h"

namespace api {

// (client address, URL, stored URL out) -> code.
using RegisterOp = std::function<int64_t(const std::string&, const std::string&, std::string*)>;
// (client address) -> code.
using UnRegisterOp = std::function<int64_t(const std::string&)>;

// Decodes {"url"}, calls op with the client's address and answers the code
// with {"url": stored} on success.
void RegisterHandler(Context& ctx, const char* logName, const RegisterOp& op);
// Calls op with the client's address (the body is not read) and answers the code.
void UnRegisterHandler(Context& ctx, const char* logName, const UnRegisterOp& op);

}  // namespace api
