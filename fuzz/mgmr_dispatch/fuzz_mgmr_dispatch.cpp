// One manager message of any type and payload through the manager's
// dispatch, as the manager task calls it, on a simulated board and a store
// whose files live in the target's board root. The calls that leave the
// manager (projector link, LEDs, other tasks, the server) are fakes that
// read the bytes they are handed; the panel and server links are not open,
// the manager queue does not exist, the process has a network namespace of
// its own where it can get one, and sleeps of the target's thread return at
// once. Input: one byte of start state, the type byte, the source byte, then
// the payload (in a block of its exact size, so reading past it is caught).
//   state bit 0: the room is on; bit 1: the system is enabled; bits 2-5: the
//   board version.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/multi_media_app/multi_media.h"
#include "fuzz/fuzz_support.h"

namespace {

std::atomic<pthread_t> gTargetThread{};
std::atomic<bool> gTargetThreadSet{false};

bool on_target_thread()
{
    return gTargetThreadSet.load() && pthread_equal(pthread_self(), gTargetThread.load()) != 0;
}

volatile uint8_t g_sink;

// Reads every byte a fake is handed, so a length past the data is caught.
void touch(const void* data, uint32_t length)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint8_t s = 0;
    for (uint32_t i = 0; p != nullptr && i < length; ++i) s ^= p[i];
    g_sink = s;
}

tMgmrProcs fake_procs()
{
    tMgmrProcs p{};
    p.CntCtrlSendCmdToPrj = [](int) { return 0; };
    p.CntCtrlSetLed = [](int, uint8_t) {};
    p.SendMsgToHuaWeiScreen = [](uint16_t, uint16_t, const void* data, uint32_t length) {
        touch(data, length);
        return 0;
    };
    p.SendMsgToFaceAiMgmt = [](uint16_t, const void* data, uint32_t length) {
        touch(data, length);
        return 0;
    };
    p.SendPowerOffCmd = [] {};
    p.SendInfoTolinkagePc = [](int) {};
    p.proc_rf_dev_linkage = [](int) {};
    p.ProcCntRecActReq = [](int) {};
    p.PubDeviceAllStateToServer = [] {};
    p.PubDeviceStateUpdateToServer = [](uint32_t) {};
    p.SendIcIdAuthReq = [](const uint8_t* data, uint8_t len, uint8_t) { touch(data, len); };
    p.CntCtrlSendIcAuthResultToPanel = [](uint8_t, uint8_t, uint32_t len, const uint8_t* data) { touch(data, len); };
    return p;
}

// A network namespace of the process's own: nothing it sends leaves the host.
void own_network()
{
    if (::unshare(CLONE_NEWNET) == 0) return;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) return;
    std::fprintf(stderr, "fuzz: no network namespace of its own (%d); sends stay unopened\n", errno);
}

}  // namespace

// Sleeps of the target's thread return at once; other threads (the fuzzer's
// own) sleep as asked.
extern "C" int nanosleep(const struct timespec* req, struct timespec* rem)
{
    if (on_target_thread()) return 0;
    return static_cast<int>(::syscall(SYS_nanosleep, req, rem));
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const struct timespec* req, struct timespec* rem)
{
    if (on_target_thread()) return 0;
    long r = ::syscall(SYS_clock_nanosleep, clock, flags, req, rem);
    return r == 0 ? 0 : errno;
}

extern "C" int usleep(useconds_t us)
{
    struct timespec ts = {static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    return nanosleep(&ts, nullptr);
}

extern "C" unsigned int sleep(unsigned int s)
{
    struct timespec ts = {static_cast<time_t>(s), 0};
    nanosleep(&ts, nullptr);
    return 0;
}

// VosSleep waits on a condition with a deadline: on the target's thread the
// deadline has passed at once.
extern "C" int pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* abstime)
{
    if (on_target_thread()) return ETIMEDOUT;
    using Fn = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
    static Fn real = reinterpret_cast<Fn>(::dlvsym(RTLD_NEXT, "pthread_cond_timedwait", "GLIBC_2.3.2"));
    return real(cond, mutex, abstime);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    own_network();
    fuzz_board_root();
    fuzz_write_device_id();
    setenv("TZ", "UTC", 1);
    tzset();
    static const char kBoard[] = "rtc_stopped = 1\n";
    fuzz_write_file("/sim/board.conf", reinterpret_cast<const uint8_t*>(kBoard), sizeof kBoard - 1);
    // The handlers' notices on standard output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    InitSigmaFirstInfo();
    InitTarvoMediaPlayCrtlInfo();
    gTargetThread = pthread_self();
    gTargetThreadSet = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t state = in.byte();
    const uint8_t type = in.byte();
    const uint8_t src = in.byte();
    const std::vector<uint8_t> payload(in.rest(), in.rest() + in.left());

    central_ctrl_init_sys_state();
    CntSetBoardVersion(static_cast<uint8_t>((state >> 2) & 0x0F));
    cnt_mgmr_reset();
    cnt_mgmr().procs = fake_procs();
    sys_state_set_sys_power((state & 0x01) != 0 ? eOS_TRUE : eOS_FALSE);
    central_ctrl_set_sys_enable_stat((state & 0x02) != 0 ? 1 : 0);

    // A block of exactly the header and the payload, as the posters make it.
    tSvcMsg* msg = AllocSvcMsg(src % (eMSG_SRC_TYPE_LOCAL_SERVER + 1), type, static_cast<uint32_t>(payload.size()));
    if (msg == nullptr) return 0;
    for (size_t i = 0; i < payload.size(); ++i) msg->data[i] = payload[i];
    CntCtrlRcvMsgProc(msg);
    FreeSvcMsg(msg);
    return 0;
}
