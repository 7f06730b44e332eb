// The time-server setting (netAdvJsoncfg) of arbitrary bytes through one
// attempt of the time task; ntpdate is a stand-in that records nothing and
// fails, so the clock is never set.
#include <cstdint>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/lan/ntp_client.h"
#include "fuzz/fuzz_support.h"
#include "lib/records/time_server.h"

namespace {

int no_ntpdate(const std::vector<std::string>& argv, int)
{
    // The address reaches the tool only as checked text.
    if (argv.size() != 2 || !time_server_addr_ok(argv[1].data(), argv[1].size())) __builtin_trap();
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    ntp_client_set_runner(no_ntpdate);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_write_file("/opt/smp86xx/config/netAdvJsoncfg", data, size);
    NtpClientStep();
    return 0;
}
