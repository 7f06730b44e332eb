// The request log of the handler chain.
#pragma once

#include "http_open_api/product/common_module/middleware/context.h"

namespace middleware {

// Logs the path and the body's "data" with secrets masked; never stops the chain.
void HandleLog(Context& ctx);

}  // namespace middleware
