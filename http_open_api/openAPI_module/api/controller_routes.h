// Handlers of the controller API that live in their own files.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "http_open_api/product/common_module/middleware/context.h"

namespace api {

// Event subscription routes.
void v1StateEventRegister(Context& ctx);
void v1StateEventUnRegister(Context& ctx);
void v1ConfigEventRegister(Context& ctx);
void v1ConfigEventUnRegister(Context& ctx);
void v1NotifyEventRegister(Context& ctx);
void v1NotifyEventUnRegister(Context& ctx);
void v3NotifyDataRegister(Context& ctx);
void v3NotifyDataUnRegister(Context& ctx);

// Raw commands: the body's "data" sent on as it is.
void v3ConmmandsCtrlController(Context& ctx);

// A JSON value as compact text with object members in byte order of their
// keys, numbers in the shortest form that reads back as the same double
// (no exponent from 1e-6 up to 1e21), and <, >, & in texts as \u003c,
// \u003e, \u0026.
std::string CanonicalJson(const nlohmann::json& value);

}  // namespace api
