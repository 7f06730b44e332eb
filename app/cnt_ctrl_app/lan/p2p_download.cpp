// Channel data for the box itself: the version query and the software
// download (application package or kernel image).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/lan/app_install.h"
#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/lan/image_sign.h"
#include "app/cnt_ctrl_app/lan/install_lock.h"
#include "app/cnt_ctrl_app/lan/p2p_channel.h"
#include "app/cnt_ctrl_app/lan/private_file.h"
#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "lib/sys_services/repeat_limit.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// Byte 1 of a frame carries the command (0x21, 0x22) and byte 2 the download step (0x80 to 0x83).
// An answer code is its command with the top bit set, so 0x22 is answered with 0xA2.
enum : uint8_t {
    eDEV_P2P_CMD_TYPE_APP_VER_REQ = 0x21,
    eDEV_P2P_CMD_TYPE_SW_DOWNLOAD = 0x22,
    eDEV_P2P_CMD_TYPE_START = 0x80,
    eDEV_P2P_CMD_TYPE_INFO = 0x81,
    eDEV_P2P_CMD_TYPE_END_WITHOUT_RESTART = 0x82,
    eDEV_P2P_CMD_TYPE_END_WITH_RESTRT = 0x83,
    eDEV_P2P_CMD_RSP_TYPE_APP_VER_REQ = 0xA1,
    eDEV_P2P_CMD_RSP_TYPE_SW_RSP = 0xA2,
};
enum : uint8_t {
    eSW_DOWNLOAD_FILE_TYPE_SIGMA_APP = 16,
    eSW_DOWNLOAD_FILE_TYPE_SIGMA_KERNEL = 17,
};
// The largest download taken.
constexpr uint32_t kMaxFileLen = 64u << 20;
// Type at byte 3, big-endian length at 4 to 7, CRC at 8 and 9: start() reads up to byte 9, hence
// ten bytes.
constexpr uint32_t kStartLen = 10;
// Index at bytes 3 and 4, byte count at 5 and 6; the payload begins at byte 7.
constexpr uint32_t kChunkHeadLen = 7;

// Progress kept between frames. curRcvIdx is the last chunk accepted and expRcvIdx the next one
// wanted; both move together with rcvFileLen, after the chunk is written.
struct SftdownloadCtrlInfo {
    uint32_t fileLen;
    uint16_t fileCrc;  // kept, not checked
    uint16_t curRcvIdx;
    uint16_t expRcvIdx;
    uint32_t rcvFileLen;
    uint8_t fileType;
    bool started;
};

// Owned by the port-8207 task; each download goes to a file of its own.
SftdownloadCtrlInfo DevSwDonwloadCtrlInfo = {0, 0, 0, 0, 0, 0, false};
PrivateFile gDownloadFile;

uint16_t get_be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

const char* stem_of(uint8_t type)
{
    return type == eSW_DOWNLOAD_FILE_TYPE_SIGMA_APP ? UPGRADE_APP_TGZ_STEM : UPGRADE_KERNEL_STEM;
}

// What an image of the type must be signed as.
ImageKind kind_of(uint8_t type)
{
    return type == eSW_DOWNLOAD_FILE_TYPE_SIGMA_APP ? ImageKind::App : ImageKind::Kernel;
}

// Reports the last accepted index, not the index of the frame being answered. The leading 5 counts
// the bytes after itself.
void send_chunk_rsp(uint8_t result)
{
    const uint16_t idx = DevSwDonwloadCtrlInfo.curRcvIdx;
    const uint8_t r[6] = {5,
                          eDEV_P2P_CMD_RSP_TYPE_SW_RSP,
                          eDEV_P2P_CMD_TYPE_INFO,
                          static_cast<uint8_t>(idx >> 8),
                          static_cast<uint8_t>(idx),
                          result};
    SendP2PData(P2P_DEV_SELF, r, sizeof r);
}

// Drops the earlier download before checking anything, so even a refused start ends it. The fields
// are filled in once every check has passed.
void start(const uint8_t* d, uint32_t len)
{
    SftdownloadCtrlInfo& s = DevSwDonwloadCtrlInfo;
    gDownloadFile.reset();
    s = SftdownloadCtrlInfo{0, 0, 0, 0, 0, 0, false};
    if (len < kStartLen) {
        dev_send_app_update_rsp(eDEV_P2P_CMD_TYPE_START, 1);
        return;
    }
    const uint8_t type = d[3];
    if (type != eSW_DOWNLOAD_FILE_TYPE_SIGMA_APP && type != eSW_DOWNLOAD_FILE_TYPE_SIGMA_KERNEL) {
        printf("cnt software donwload type is error,type:%d\n", type);
        dev_send_app_update_rsp(eDEV_P2P_CMD_TYPE_START, 1);
        return;
    }
    // High half first: bytes 00 01 00 00 give 65536. The cast to 32 bits comes before the shift so
    // the upper half is unsigned.
    const uint32_t fileLen = static_cast<uint32_t>(get_be16(d + 4)) << 16 | get_be16(d + 6);
    if (fileLen > kMaxFileLen) {
        PrintErrorLine("cnt software donwload length %u is too large\n", fileLen);
        dev_send_app_update_rsp(eDEV_P2P_CMD_TYPE_START, 1);
        return;
    }
    // An early refusal, before a file is created. end() still tries the lock itself, because an
    // install can begin while chunks arrive.
    if (InstallRunning()) {
        // A PC may retry fast: the line once, then once a minute with the repeats.
        static RepeatLimit limit;
        unsigned skipped = 0;
        if (limit.Due(RepeatLimit::Clock::now(), &skipped)) {
            PrintErrorLine("cnt software donwload refused: an install runs (%u repeats)\n", skipped);
        }
        dev_send_app_update_rsp(eDEV_P2P_CMD_TYPE_START, 1);
        return;
    }
    s.fileLen = fileLen;
    s.fileCrc = get_be16(d + 8);
    s.fileType = type;
    s.started = gDownloadFile.create(stem_of(type));
    dev_send_app_update_rsp(eDEV_P2P_CMD_TYPE_START, s.started ? 0 : 1);
}

// Takes chunks strictly in index order and appends each to the download file.
void chunk(const uint8_t* d, uint32_t len)
{
    SftdownloadCtrlInfo& s = DevSwDonwloadCtrlInfo;
    if (len < kChunkHeadLen) return;
    const uint16_t idx = get_be16(d + 3);
    const uint16_t c = get_be16(d + 5);
    // The sum is 32 bits wide and cannot wrap. A 20-byte frame can carry 13 payload bytes; a claim
    // of 14 is dropped without an answer.
    if (kChunkHeadLen + c > len) {
        PrintErrorLine("cnt software donwload chunk %d of %d bytes is longer than its frame\n", idx, c);
        return;
    }
    // Nothing is written for an unexpected index. If chunk 4 was accepted and comes again, the
    // answer is index 4 with result 0, so a sender that lost the first answer can go on. Before
    // the first accepted chunk there is no such index and the result is 1.
    if (idx != s.expRcvIdx || gDownloadFile.fd() < 0) {
        send_chunk_rsp(s.expRcvIdx == 0 ? 1 : 0);
        return;
    }
    // The sum is taken in 64 bits so that it cannot wrap past the announced length.
    if (static_cast<uint64_t>(s.rcvFileLen) + c > s.fileLen) {
        PrintErrorLine("cnt software donwload chunk %d goes past the announced length\n", idx);
        send_chunk_rsp(1);
        return;
    }
    if (c != 0 && write(gDownloadFile.fd(), d + kChunkHeadLen, c) != static_cast<ssize_t>(c)) {
        PrintErrorLine("cnt software donwload cannot write chunk %d\n", idx);
        send_chunk_rsp(1);
        return;
    }
    s.curRcvIdx = idx;
    ++s.expRcvIdx;
    s.rcvFileLen += c;
    send_chunk_rsp(0);
}

// Accepts the end only for a started download whose byte count equals the announced length, then
// verifies, answers and installs in that order.
void end(uint8_t sub)
{
    SftdownloadCtrlInfo& s = DevSwDonwloadCtrlInfo;
    if (!s.started || s.rcvFileLen != s.fileLen) {
        dev_send_app_update_rsp(sub, 1);
        return;
    }
    // Cleared before the slow work, so a repeated end frame is refused whatever the outcome.
    s.started = false;
    // The bytes verified are the bytes installed: the file is ours alone.
    const std::unique_lock<std::mutex> installing = InstallLockTry();
    if (!installing.owns_lock()) PrintErrorLine("cnt software donwload not installed: an install runs\n");
    // The order matters: without the lock neither the sync nor the check runs. The type given at
    // the start selects the kind of signature demanded.
    if (!installing.owns_lock() || fsync(gDownloadFile.fd()) != 0 ||
        !VerifyAndStripImageFd(gDownloadFile.fd(), gDownloadFile.board(), kind_of(s.fileType))) {
        gDownloadFile.reset();
        dev_send_app_update_rsp(sub, 1);
        return;
    }
    // Sent before the install, so 0 means the image was verified, not that it was installed. The
    // install result only decides about the restart.
    dev_send_app_update_rsp(sub, 0);
    const int rc = s.fileType == eSW_DOWNLOAD_FILE_TYPE_SIGMA_APP ? update_sigma_app_image(gDownloadFile.host())
                                                                  : update_sigma_kernel_image(gDownloadFile.host());
    gDownloadFile.reset();
    // Restart needs both a successful install and end code 0x83; 0x82 installs and leaves the box
    // running.
    if (rc != 0 || sub != eDEV_P2P_CMD_TYPE_END_WITH_RESTRT) return;
    VosSleep(AppUpgradeRebootDelayMs());
    sys_action_reboot();
}

}  // namespace

void dev_send_app_update_rsp(uint8_t cmdType, uint8_t result)
{
    const uint8_t r[4] = {3, eDEV_P2P_CMD_RSP_TYPE_SW_RSP, cmdType, result};
    SendP2PData(P2P_DEV_SELF, r, sizeof r);
}

// Entry point for this channel: answers the version query at once and hands download frames to the
// step named in byte 2. Frames that are too short or unknown get no answer.
void ProcP2PSelfData(const uint8_t* data, uint32_t len)
{
    if (data == nullptr || len < 2) return;
    if (data[1] == eDEV_P2P_CMD_TYPE_APP_VER_REQ) {
        // The version goes out high byte first: 0x01020304 would become 1, 2, 3, 4. The leading 10
        // again leaves itself out of the count.
        const uint8_t ver[11] = {10,
                                 eDEV_P2P_CMD_RSP_TYPE_APP_VER_REQ,
                                 1,
                                 static_cast<uint8_t>(CNT_APP_VERSION >> 24),
                                 static_cast<uint8_t>(CNT_APP_VERSION >> 16),
                                 static_cast<uint8_t>(CNT_APP_VERSION >> 8),
                                 static_cast<uint8_t>(CNT_APP_VERSION),
                                 0,
                                 0,
                                 0,
                                 0};
        SendP2PData(P2P_DEV_SELF, ver, sizeof ver);
        return;
    }
    if (data[1] != eDEV_P2P_CMD_TYPE_SW_DOWNLOAD || len < 3) return;
    switch (data[2]) {
    case eDEV_P2P_CMD_TYPE_START:
        start(data, len);
        break;
    case eDEV_P2P_CMD_TYPE_INFO:
        chunk(data, len);
        break;
    case eDEV_P2P_CMD_TYPE_END_WITHOUT_RESTART:
    case eDEV_P2P_CMD_TYPE_END_WITH_RESTRT:
        end(data[2]);
        break;
    default:
        break;
    }
}
