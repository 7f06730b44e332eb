/*
 * Decodes the body once, binds each listed field in turn and asks the binder for its verdict after
 * the last one.
 */
#include "http_open_api/openAPI_module/api/request_texts.h"

#include "http_open_api/product/common_module/utils/json_bind.h"

namespace api {

bool DecodeTexts(const Context& ctx, std::initializer_list<TextField> fields)
{
    nlohmann::json data;
    if (util::DecodeRequestData(ctx.req.body, &data) != 0) return false;
    util::JsonBinder b(data);
    for (const auto& f : fields) b.Opt(f.first, f.second);
    return b.ok();
}

}  // namespace api
