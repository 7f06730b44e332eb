// A configuration message of arbitrary text, read by the server link's parser:
// it accepts or rejects without touching memory it does not own, a rejected
// message fills no part, the texts it stores stay zero-terminated, and the
// room's name and location, which may fill their fields, hold whole characters.
// Input: the message text.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/cnt_ctrl_app/server/cfg_json_config.h"
#include "fuzz/fuzz_support.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint32_t kKnownBits = (1u << 22) - 1;

template <size_t N>
void must_end_in_zero(const char (&text)[N])
{
    if (text[N - 1] != '\0') std::abort();
}

template <size_t N>
void must_hold_whole_characters(const char (&text)[N])
{
    if (GbTextWholeLen(text, N) != strnlen(text, N)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<tMqttDevCfgCmd> cmd(new tMqttDevCfgCmd);
    int rc = ParseSrvDevCfgJson(text.c_str(), cmd.get());
    if (rc != 0 && rc != -1) std::abort();
    if (rc == -1 && cmd->cmdTypeMask != 0) std::abort();
    if ((cmd->cmdTypeMask & ~kKnownBits) != 0) std::abort();
    must_hold_whole_characters(cmd->devSysCfg.name);
    must_hold_whole_characters(cmd->devSysCfg.desc);
    must_end_in_zero(cmd->prj1Cfg.projector_type);
    must_end_in_zero(cmd->prj2Cfg.projector_type);
    must_end_in_zero(cmd->extIo.name);
    return 0;
}
