/*
 * Sets the clock through ntpdate while the server is offline. The task sleeps, calls NtpClientStep
 * and takes the next pause from its result. A step goes from the settings text to the address in
 * its JSON, the address check and the ntpdate run, and leaves with the short pause at the first
 * stage that fails. The runner is shared state, exchanged through ntp_client_set_runner.
 */
#include "app/cnt_ctrl_app/lan/ntp_client.h"

#include <json-c/json.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/json_fields.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/records/json_text.h"
#include "lib/records/time_server.h"
#include "lib/sys_services/repeat_limit.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

const char* const kNtpCfgFile = "/opt/smp86xx/config/netAdvJsoncfg";
const char* const kNtpDate = "/usr/sbin/ntpdate";
constexpr size_t kCfgTextMax = 128;
constexpr unsigned kRetrySeconds = 5;
constexpr unsigned kSyncedSeconds = 600;
constexpr int kNtpDateTimeoutMs = 60 * 1000;
constexpr long kClockStepLimit = 2;

int run_with_proc_runner(const std::vector<std::string>& argv, int timeout_ms)
{
    return proc_run(argv, nullptr, timeout_ms);
}

std::atomic<NtpRunner> gRunner{run_with_proc_runner};

// A setting that stays missing or wrong would print every 5 s: the line
// once, then once a minute with the repeats.
void print_limited(RepeatLimit* limit, const std::string& line)
{
    unsigned skipped = 0;
    if (!limit->Due(RepeatLimit::Clock::now(), &skipped)) return;
    if (skipped == 0) {
        PrintErrorLine("%s\n", line.c_str());
    } else {
        PrintErrorLine("%s (%u repeats)\n", line.c_str(), skipped);
    }
}

// The setting's text (at most 128 bytes); false when the file does not open.
bool read_cfg_text(std::string* text)
{
    FILE* fp = fopen(board_path(kNtpCfgFile).c_str(), "rb");
    if (fp == nullptr) {
        static RepeatLimit limit;
        print_limited(&limit, std::string("Error, cannot open ") + kNtpCfgFile + " for reading. ");
        return false;
    }
    // The buffer is one zeroed byte longer than the read, so the text is terminated even at 128
    // bytes. A longer file is cut there, and a JSON object cut short then ends as a setting error.
    char buf[kCfgTextMax + 1] = {0};
    const size_t n = fread(buf, 1, kCfgTextMax, fp);
    fclose(fp);
    text->assign(buf, strnlen(buf, n));
    return true;
}

// "timeServerAddr" of the text; false when the text is not JSON or lacks it.
bool time_server_addr(const std::string& text, std::string* addr)
{
    json_object* root = json_tokener_parse(text.c_str());
    // A failed parse gives a null root, which is not of object type, so it ends as not found, like
    // a text without the member.
    const char* value =
        json_object_is_type(root, json_type_object) ? json_text_member(root, "timeServerAddr") : nullptr;
    const bool found = value != nullptr;
    // One character more than the maximum is kept, so an overlong address reaches the check still
    // too long instead of shortened to fit. The copy has to precede json_object_put, which
    // releases the tree.
    if (found) addr->assign(value, strnlen(value, TIME_SERVER_ADDR_MAX + 1));
    json_object_put(root);
    return found;
}

}  // namespace

void ntp_client_set_runner(NtpRunner runner)
{
    gRunner.store(runner != nullptr ? runner : run_with_proc_runner);
}

unsigned NtpClientStep()
{
    if (IsDevOnLine() == eOS_TRUE) return kRetrySeconds;
    std::string text;
    if (!read_cfg_text(&text)) return kRetrySeconds;
    std::string addr;
    if (!time_server_addr(text, &addr)) {
        // Each fault has its own limiter, so repeats of one message do not hold back the first of
        // another.
        static RepeatLimit limit;
        print_limited(&limit, "ntp cfg error: " + text + " ");
        return kRetrySeconds;
    }
    if (addr.empty()) return kRetrySeconds;
    if (!time_server_addr_ok(addr.data(), addr.size())) {
        // Written by hand or by an older page: the same rule as the page's.
        static RepeatLimit limit;
        print_limited(&limit, "time server address refused: \"" + json_escape_text(addr.data(), addr.size()) + "\"");
        return kRetrySeconds;
    }
    const time_t before = sys_clock().wall_s();
    const int status = gRunner.load()({board_path(kNtpDate), addr}, kNtpDateTimeoutMs);
    const time_t after = sys_clock().wall_s();
    if (status != 0) {
        static RepeatLimit limit;
        print_limited(&limit, "time server \"" + addr + "\": ntpdate failed (" + std::to_string(status) + ")");
        return kRetrySeconds;
    }
    // Whole seconds: 100 before and 102 after is within the limit and posts nothing, while 103
    // sets the time and informs the manager. A step backwards counts the same way.
    const long moved = static_cast<long>(after - before);
    if (moved > kClockStepLimit || moved < -kClockStepLimit) {
        sys_action_settimeofday(after);
        PostSvcRecord(eMSG_SRC_TYPE_NTP, eSVC_MSG_TYPE_RTC_TIME_SET, tSvcRtcTimeMsg{static_cast<int32_t>(after)});
    }
    return kSyncedSeconds;
}

void* ProcNtpClientTask(void*)
{
    unsigned pause = kRetrySeconds;
    for (;;) {
        sleep(pause);
        pause = NtpClientStep();
    }
    return nullptr;
}

int32_t SendMsgToNtpClient(void*)
{
    return -1;
}
