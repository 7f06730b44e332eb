// The device id, the watchdog flag and the random source.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/store/mac_reader.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "platform/sys/sys.h"
#include "platform/vos/vos.h"

namespace {

// Both paths go through board_path() before they are opened, so the root prefix applies to them.
const char* const DEV_ID_FILE = "/opt/smp86xx/devid";
const char* const WATCHDOG_FILE = "/opt/smp86xx/watchdog";
constexpr size_t DEV_ID_LEN = 10;
constexpr uint32_t MAC_RETRY_MS = 1000;

// Written once by the store start-up, before the tasks that read it exist.
char device_id[DEV_ID_LEN + 1];
// Starts at 1, so the flag reads as enabled until load_wdg_enable() has run.
std::atomic<uint8_t> wdg_enable{1};

}  // namespace

// Builds the id from "28" and the last three MAC bytes as a zero-padded decimal. Bytes 00:01:02
// give 258, so the id is "2800000258". bufP needs room for 11 bytes.
int initDevId(uint8_t* bufP, uint8_t len)
{
    (void)len;
    if (bufP == nullptr) return -1;
    uint8_t mac[6] = {0};
    // Blocks until the MAC can be read, trying once a second, because without it there is no
    // number to build the id from. Start-up waits here while the interface's address file is
    // absent or malformed.
    for (;;) {
        int ret = GetDevLocalMacAddr(mac);
        printf("get local Mac ADDR\n");
        if (ret == 0) break;
        VosSleep(MAC_RETRY_MS);
    }
    unsigned num = (static_cast<unsigned>(mac[3]) << 16) | (static_cast<unsigned>(mac[4]) << 8) | mac[5];
    // Three bytes reach at most 16777215, which is eight digits, so the text is exactly ten
    // characters and is not cut.
    snprintf(reinterpret_cast<char*>(bufP), DEV_ID_LEN + 1, "28%08u", num);
    printf("devid in initDevId:%s\n", reinterpret_cast<char*>(bufP));
    return 0;
}

// Start-up step: the id from the id file, else derived from the MAC address.
void load_device_id()
{
    memset(device_id, 0, sizeof(device_id));
    uint8_t* idP = reinterpret_cast<uint8_t*>(device_id);
    FILE* fp = fopen(board_path(DEV_ID_FILE).c_str(), "rb");
    if (fp == nullptr) {
        initDevId(idP, sizeof(device_id));
        printf("init devid:%s\n", device_id);
    } else {
        const size_t n = fread(device_id, 1, DEV_ID_LEN, fp);
        // A read error also yields zero bytes, so ferror() tells it from an empty file. Both end
        // in a derived id; only the empty or erased case prints the "invalid" message. A file of
        // one to nine bytes is kept as a shorter id, since the buffer was zeroed first.
        const bool readFailed = n == 0 && ferror(fp) != 0;
        fclose(fp);
        if (readFailed) {
            memset(device_id, 0, sizeof(device_id));
            initDevId(idP, sizeof(device_id));
        } else if (idP[0] == 0x00 || idP[0] == 0xFF) {
            // Empty (nothing read) or erased.
            printf("device id from file:%s is invalid 111111111\n", DEV_ID_FILE);
            memset(device_id, 0, sizeof(device_id));
            initDevId(idP, sizeof(device_id));
        }
    }
    device_id[DEV_ID_LEN] = '\0';
    printf("dev id:%s\n", device_id);
}

// Start-up step: the watchdog flag, one ASCII digit; enabled unless "0".
void load_wdg_enable()
{
    FILE* fp = fopen(board_path(WATCHDOG_FILE).c_str(), "rb");
    if (fp == nullptr) {
        wdg_enable.store(1);
        printf("wdg_enable value:%d\r\n", wdg_enable.load());
        return;
    }
    int c = fgetc(fp);
    fclose(fp);
    if (c == EOF) {
        wdg_enable.store(1);
        return;
    }
    // '0' stores 0 and '1' stores 1. Other characters store some non-zero value, which the getter
    // turns into 1.
    wdg_enable.store(static_cast<uint8_t>(c - '0'));
    printf("wdg_enable value:%d\r\n", wdg_enable.load());
}

// Points into the static buffer, so the caller must not free it. The text is empty until
// load_device_id() has run.
const char* central_ctrl_get_dev_id()
{
    return device_id;
}

// Decides on the first character of the id alone. An id derived from the MAC starts with '2' and
// therefore gives 1.
uint8_t sys_cfg_dig_brd_enable()
{
    char c = device_id[0];
    return (c == '2' || c == '4' || c == '5' || c == '6') ? 1 : 0;
}

uint8_t dev_is_qm72_device()
{
    return strncmp(device_id, "40", 2) == 0 ? 1 : 0;
}

uint8_t dev_is_qm73_device()
{
    return strncmp(device_id, "48", 2) == 0 ? 1 : 0;
}

uint8_t sys_cfg_get_wdg_enable()
{
    return wdg_enable.load() != 0 ? 1 : 0;
}

// Returns 0 when the source cannot be opened or delivers fewer than four bytes. A successful draw
// can also be 0.
uint32_t getRandNumFromSys()
{
    FILE* fp = fopen(board_path("/dev/urandom").c_str(), "rb");
    if (fp == nullptr) {
        printf("error\n");
        return 0;
    }
    uint32_t v = 0;
    if (fread(&v, 1, sizeof(v), fp) != sizeof(v)) v = 0;
    fclose(fp);
    return v;
}
