/*
 * Pushes firmware images to the decoder and the panel, and a logo picture to the panel, one
 * command and one answer at a time. A single task takes messages from a queue and steps a state
 * machine: sending a command records the phase awaited and starts a countdown, an answer moves on
 * only if it fits that phase, and a one-second timer message ends waits that run out. After a
 * firmware transfer the device is asked for its version again, and a matching version is what
 * marks it done. The state must be initialised before the queue and task start; other tasks reach
 * the machine by sending messages.
 */
#include "app/cnt_ctrl_app/lan/panel_fw_push.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// Counted in timer messages, which come once a second.
constexpr uint16_t kAnswerTimeoutS = 10;
// Four periods of 10 seconds make a 40-second pause before the next attempt.
constexpr uint8_t kPausePeriods = 4;
// The first query is not counted, so a device gets up to four in a row: one and three retries.
constexpr uint8_t kVersionRetries = 3;
// The tenth bad answer in a row gives up, which allows nine resends of one chunk.
constexpr uint8_t kChunkResendMax = 10;
constexpr uint32_t kChunkLen = 64;
constexpr uint8_t kDecoderDevId = 250;
constexpr uint8_t kPanelDevId = 0;
constexpr uint32_t kQueueLen = 200;
constexpr uint32_t kTaskStack = 40960;

// Device commands and answers.
constexpr uint8_t ePANEL_P2P_QUERY_DEVICE_APP_TYPE_CMD = 0x21;
constexpr uint8_t ePANEL_P2P_ONLINE_UPGRADE_CMD = 0x22;
constexpr uint8_t ePANEL_P2P_ENTER_IAP_UPGRADE_MODE_CMD = 0x23;
constexpr uint8_t ePANEL_P2P_QUERY_LOGO_PIC_TYPE_CMD = 0x31;
constexpr uint8_t ePANEL_P2P_ONLINE_LOGO_UPGRADE_CMD = 0x32;
constexpr uint8_t ePANEL_P2P_START_UPGRADE_SUB_CMD = 0;
constexpr uint8_t ePANEL_P2P_UPGRADE_FILE_CONTENT_SUB_CMD = 1;
constexpr uint8_t ePANEL_P2P_END_UPGRADE_FILE_CONTENT_SUB_CMD = 2;
// Each answer code is the command code with the top bit set: 0x21 gives 0xA1 and 0x32 gives 0xB2.
constexpr uint8_t ePANEL_REPORT_APP_TYPE_CMD = 0xA1;
constexpr uint8_t ePANEL_REPORT_RESPONSE_UPGRADE_CMD = 0xA2;
constexpr uint8_t ePANEL_REPORT_RESPONSE_ENTER_IAP_UPGRADE_CMD = 0xA3;
constexpr uint8_t ePANEL_REPORT_LOGO_SYNC_VALUE_CMD = 0xB1;
constexpr uint8_t ePANEL_REPORT_RESPONSE_LOGO_PIC_UPGRADE_CMD = 0xB2;
constexpr uint8_t ePANEL_RESPONSE_SUCCESS = 0;

// Even values are boot loaders and odd ones applications. panel_platform_of() switches on the bare
// numbers, so the values cannot be reordered without changing it too.
enum : uint8_t {
    ePANEL_APP_TYPE_STM32F050_IAP = 0,
    ePANEL_APP_TYPE_STM32F050_NORMAL_APP = 1,
    ePANEL_APP_TYPE_STM32F051_IAP = 2,
    ePANEL_APP_TYPE_STM32F051_NORMAL_APP = 3,
    ePANEL_APP_TYPE_STM32F103_IAP = 4,
    ePANEL_APP_TYPE_STM32F103_NORMAL_APP = 5,
    ePANEL_APP_TYPE_STM32F205_IAP = 6,
    ePANEL_APP_TYPE_STM32F205_NORMAL_APP = 7,
    ePANEL_APP_TYPE_STM32F429_IAP = 8,
    ePANEL_APP_TYPE_STM32F429_NORMAL_APP = 9,
    ePANEL_APP_TYPE_INVALID = 255,
};

struct UpgradeDeviceInfo {
    uint8_t devId;
    // True means nothing is left to do. It is also set for a device that has no matching image or
    // is not to be upgraded.
    bool isSuccessF;
};

// Owned by the task (tests step it on their own thread).
struct UpgradeSynInfo {
    // Set when the upgrade file was loaded; while it is false, version requests are refused but
    // the logo push still works.
    bool mSupportUpgradeFlag;
    bool mPanelLogoUpgradeFlag;
    // Index into mUpgradeDev: 0 is the decoder, 1 the panel. It also decides where send_cmd()
    // sends.
    uint8_t mCurrentUpgradeIndex;
    uint8_t mCurrentUpgradeTimes;
    uint8_t mWaitNextUpgradeTimeoutNum;
    // Number of the chunk in flight; multiplied by the chunk length it gives the read offset.
    uint16_t mCurrentFirmwareFrame;
    // Seconds left to wait; 0 means no countdown runs.
    uint16_t mUpgradeTimeOutVal;
    uint8_t mWaitResponsePhase;
    uint8_t mChunkResends;
    // Remembers a panel version request that arrived during a running job, to be served after the
    // decoder.
    bool mNeedReqPanelVerFlag;
    UpgradeDeviceInfo mUpgradeDev[2];
    const FileDescription* mFileDescrP;
};

UpgradeSynInfo gUpgradeSysInfo;
UpgradeFileHeader gPanelUpgradeHeaderInfo;
int logoPictureFile_fd = -1;
// Read by other tasks.
std::atomic<uint32_t> curPanelLogoPicSync{0};
// Total picture length in bytes, which send_chunk() uses to tell where the picture ends.
std::atomic<uint32_t> panelLogoPicFileSize{0};
std::atomic<tVosQid> AppFwReceiverQid{VOS_INVALID_QID};

UpgradeSynInfo& st()
{
    return gUpgradeSysInfo;
}

bool active()
{
    return IsPanelFwUpgradeTaskActive() == eOS_TRUE;
}

void set_active(bool on)
{
    SetPanelFwUpgradeTaskActive(on ? eOS_TRUE : eOS_FALSE);
}

UpgradeDeviceInfo& cur_dev()
{
    return st().mUpgradeDev[st().mCurrentUpgradeIndex];
}

// Appends the most significant byte first: 0x00012C00 becomes 00 01 2C 00.
void put_be32(std::vector<uint8_t>* v, uint32_t x)
{
    for (int i = 3; i >= 0; --i) v->push_back(static_cast<uint8_t>(x >> (8 * i)));
}

uint32_t get_be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// The address comes from the current index, so that must be set before a command is sent.
void send_cmd(const std::vector<uint8_t>& bytes)
{
    up::XconnSendData(cur_dev().devId, static_cast<uint32_t>(bytes.size()), bytes.data());
}

// Every wait goes through here, so a new phase starts with a full countdown.
void await(uint8_t phase)
{
    st().mWaitResponsePhase = phase;
    st().mUpgradeTimeOutVal = kAnswerTimeoutS;
}

void close_picture()
{
    if (logoPictureFile_fd >= 0) close(logoPictureFile_fd);
    logoPictureFile_fd = -1;
}

// Transfers end here whether they finished or failed. The device is not marked done; when the
// pause runs out, beginNextDeviceUpgradeIfNeeded() decides whether to query it again.
void goToWaitNextUpgradeTimeoutState()
{
    await(WAIT_NEXT_UPGRADE_TIMEOUT);
    st().mWaitNextUpgradeTimeoutNum = 0;
    close_picture();
    printf("goToWaitNextUpgradeTimeoutState.\n");
}

void requestDeviceAppVersion()
{
    send_cmd({1, ePANEL_P2P_QUERY_DEVICE_APP_TYPE_CMD});
    await(WAIT_APP_VERSION_RESPONSE);
    printf("requestDeviceAppVersion. send out command\n");
}

void requestDeviceEnterIAP()
{
    send_cmd({1, ePANEL_P2P_ENTER_IAP_UPGRADE_MODE_CMD});
    await(WAIT_ENTER_IAP_RESPONSE);
    printf("requestDeviceEnterIAP. send out command\n");
}

void requestDeviceStartAppDownload()
{
    // The count 8 covers command, sub-command, four length bytes and two zero bytes.
    std::vector<uint8_t> cmd = {8, ePANEL_P2P_ONLINE_UPGRADE_CMD, ePANEL_P2P_START_UPGRADE_SUB_CMD};
    put_be32(&cmd, st().mFileDescrP != nullptr ? st().mFileDescrP->length : 0);
    cmd.push_back(0);
    cmd.push_back(0);
    send_cmd(cmd);
    st().mChunkResends = 0;
    await(WAIT_APP_DOWNLOAD_START_RESPONSE);
    printf("requestDeviceStartAppDownload. send out command\n");
}

// Stops the countdown as well, so later timer messages do nothing until a new job starts. A
// remembered panel request is dropped.
void end_job()
{
    set_active(false);
    st().mNeedReqPanelVerFlag = false;
    st().mUpgradeTimeOutVal = 0;
    st().mWaitResponsePhase = 0;
}

// Decides what follows a finished or paused device: go from decoder to panel, query the same
// device again, or end the job.
void beginNextDeviceUpgradeIfNeeded()
{
    UpgradeSynInfo& s = st();
    if (cur_dev().isSuccessF) {
        if (s.mCurrentUpgradeIndex == 0) {
            s.mCurrentUpgradeIndex = 1;
            // The panel follows if a request is waiting or it is not yet done. Its flag is cleared
            // so that the coming version answer decides afresh.
            if (s.mNeedReqPanelVerFlag || !s.mUpgradeDev[1].isSuccessF) {
                s.mNeedReqPanelVerFlag = false;
                s.mUpgradeDev[1].isSuccessF = false;
                requestDeviceAppVersion();
                return;
            }
        }
        end_job();
        return;
    }
    // The counter goes 0, 1, 2, 3, each step sending one more version query; at 3 the device is
    // given up.
    if (s.mCurrentUpgradeTimes < kVersionRetries) {
        ++s.mCurrentUpgradeTimes;
        printf("beginNextDeviceUpgradeIfNeeded. Try again. mCurrentUpgradeTimes: %d\n", s.mCurrentUpgradeTimes);
        requestDeviceAppVersion();
        return;
    }
    s.mCurrentUpgradeTimes = 0;
    if (s.mCurrentUpgradeIndex == 0) {
        s.mCurrentUpgradeIndex = 1;
        if (s.mNeedReqPanelVerFlag) {
            s.mUpgradeDev[1].isSuccessF = true;
            s.mNeedReqPanelVerFlag = false;
            requestDeviceAppVersion();
            return;
        }
    }
    end_job();
}

// Sends chunk mCurrentFirmwareFrame of the image or the picture, or the end.
void send_chunk(bool logo)
{
    UpgradeSynInfo& s = st();
    const uint8_t cmdCode = logo ? ePANEL_P2P_ONLINE_LOGO_UPGRADE_CMD : ePANEL_P2P_ONLINE_UPGRADE_CMD;
    const uint32_t total = logo ? panelLogoPicFileSize.load() : (s.mFileDescrP != nullptr ? s.mFileDescrP->length : 0);
    const uint64_t ofs = static_cast<uint64_t>(kChunkLen) * s.mCurrentFirmwareFrame;
    // For 150 bytes, chunks 0 and 1 carry 64 bytes each, chunk 2 starts at 128 and carries 22, and
    // chunk 3 would start at 192, so the end command goes out instead. An empty or missing image
    // ends at once.
    if (ofs >= total) {
        printf(logo ? "sendLogoPicInfo. All logo picture data has been sent to device successfully.\n"
                    : "sendAppInfo. All firmware data has been sent to device successfully.\n");
        send_cmd({2, cmdCode, ePANEL_P2P_END_UPGRADE_FILE_CONTENT_SUB_CMD});
        await(logo ? WAIT_LOGO_PIC_DOWNLOAD_END_RESPONSE : WAIT_APP_DOWNLOAD_END_RESPONSE);
        return;
    }
    const uint32_t n = total - ofs < kChunkLen ? static_cast<uint32_t>(total - ofs) : kChunkLen;
    uint8_t data[kChunkLen];
    const int fd = logo ? logoPictureFile_fd : gPanelUpgradeHeaderInfo.fileFd;
    // A firmware image is a section of the upgrade file, the picture a file of its own. The
    // descriptor cannot be null here, since a null one gives a total of 0 and returns above.
    const uint64_t base = logo ? 0 : s.mFileDescrP->offset;
    // pread takes an explicit offset, so resending a chunk needs no seek. A short read counts as a
    // failure.
    if (fd < 0 || pread(fd, data, n, static_cast<off_t>(base + ofs)) != static_cast<ssize_t>(n)) {
        PrintErrorLine(logo ? "sendLogoPicInfo. Can't read expected data." : "sendAppInfo. Can't read expected data.");
        goToWaitNextUpgradeTimeoutState();
        return;
    }
    // The 7 covers command, sub-command, two index bytes, the length byte and two trailing zeros;
    // a full chunk gives 71.
    std::vector<uint8_t> cmd = {static_cast<uint8_t>(n + 7),
                                cmdCode,
                                ePANEL_P2P_UPGRADE_FILE_CONTENT_SUB_CMD,
                                static_cast<uint8_t>(s.mCurrentFirmwareFrame >> 8),
                                static_cast<uint8_t>(s.mCurrentFirmwareFrame),
                                static_cast<uint8_t>(n)};
    cmd.insert(cmd.end(), data, data + n);
    cmd.push_back(0);
    cmd.push_back(0);
    send_cmd(cmd);
    await(logo ? WAIT_LOGO_PICTURE_INFO_RESPONSE : WAIT_APP_INFO_RESPONSE);
}

uint8_t app_type_of(uint8_t type)
{
    // The high nibble selects the chip family, 0 to 4, and the low nibble is 0 for the boot loader
    // or 1 for the application. So 0x21 is the STM32F205 application, while 0x22 and 0x50 are
    // invalid.
    if (type > 0x4F || (type & 0x0F) > 1) return ePANEL_APP_TYPE_INVALID;
    const bool app = (type & 0x0F) == 1;
    switch (type >> 4) {
    case 0:
        return app ? ePANEL_APP_TYPE_STM32F051_NORMAL_APP : ePANEL_APP_TYPE_STM32F051_IAP;
    case 1:
        return app ? ePANEL_APP_TYPE_STM32F050_NORMAL_APP : ePANEL_APP_TYPE_STM32F050_IAP;
    case 2:
        return app ? ePANEL_APP_TYPE_STM32F205_NORMAL_APP : ePANEL_APP_TYPE_STM32F205_IAP;
    case 3:
        return app ? ePANEL_APP_TYPE_STM32F103_NORMAL_APP : ePANEL_APP_TYPE_STM32F103_IAP;
    default:
        return app ? ePANEL_APP_TYPE_STM32F429_NORMAL_APP : ePANEL_APP_TYPE_STM32F429_IAP;
    }
}

// The panel image's platform for an application type; 0 for none.
uint8_t panel_platform_of(uint8_t appType)
{
    // The STM32F103 types, 4 and 5, have no panel image and fall to the default with the invalid
    // type.
    switch (appType) {
    case 8:
    case 9:
        printf("APP Type is vx-63 Version\n");
        return eFW_PLATFORM_STM32F4;
    case 6:
    case 7:
        printf("APP Type is vx-62 Version\n");
        return eFW_PLATFORM_STM32F2;
    case 0:
    case 1:
        printf("APP Type is QM74 Version\n");
        return eFW_PLATFORM_STM32F050;
    case 2:
    case 3:
        printf("APP Type is vx-61 Version\n");
        return eFW_PLATFORM_STM32F051;
    default:
        printf("APP Type is Unkonwn\n");
        return 0;
    }
}

// Compares the reported version with the image for that device and chooses between starting the
// download, entering the boot loader first, or moving on.
void on_version(uint8_t devId, uint8_t type, uint32_t version)
{
    UpgradeSynInfo& s = st();
    // Stops the countdown; branches that send another command start it again through await().
    s.mUpgradeTimeOutVal = 0;
    const uint8_t appType = app_type_of(type);
    if (devId == kDecoderDevId) {
        const FileDescription* d =
            getUpgradeDescrptByFwAndPlatType(eFW_TYPE_DECODE_BOARD, eFW_PLATFORM_STM32F2, &gPanelUpgradeHeaderInfo);
        if (d == nullptr) {
            s.mUpgradeDev[0].isSuccessF = true;
            beginNextDeviceUpgradeIfNeeded();
            return;
        }
        s.mFileDescrP = d;
        // A device in its boot loader takes the image whatever version it reports. A running
        // application is upgraded on any difference, so an older image is pushed too.
        if (appType == ePANEL_APP_TYPE_STM32F205_IAP || version != d->version) {
            s.mCurrentFirmwareFrame = 0;
            s.mUpgradeDev[0].isSuccessF = false;
            if (appType == ePANEL_APP_TYPE_STM32F205_IAP) {
                requestDeviceStartAppDownload();
            } else {
                requestDeviceEnterIAP();
            }
            return;
        }
        printf("procP2PTransCommandResponse. No need upgrade as version is same. dev:%d\n ", devId);
        s.mUpgradeDev[0].isSuccessF = true;
        beginNextDeviceUpgradeIfNeeded();
        return;
    }
    if (devId != kPanelDevId) {
        end_job();
        return;
    }
    const uint8_t platform = panel_platform_of(appType);
    const FileDescription* d =
        platform == 0 ? nullptr : getUpgradeDescrptByFwAndPlatType(eFW_TYPE_PANEL, platform, &gPanelUpgradeHeaderInfo);
    // Without an image for this platform the panel counts as done, and the job ends.
    if (d == nullptr) {
        s.mUpgradeDev[1].isSuccessF = true;
        end_job();
        return;
    }
    s.mFileDescrP = d;
    // The STM32F103 loader needs no place in this list: its platform is 0, so it has already
    // returned above.
    const bool bootLoader = appType == ePANEL_APP_TYPE_STM32F050_IAP || appType == ePANEL_APP_TYPE_STM32F051_IAP ||
                            appType == ePANEL_APP_TYPE_STM32F205_IAP || appType == ePANEL_APP_TYPE_STM32F429_IAP;
    if (bootLoader) {
        s.mCurrentFirmwareFrame = 0;
        requestDeviceStartAppDownload();
    } else if (version == d->version) {
        printf("procP2PTransCommandResponse. Panel APP No need upgrade as version is same. dev:%d\n ", devId);
        // Makes isPanelLogoNeedUpgrade() report a need again unless the wanted value is itself 0.
        curPanelLogoPicSync = 0;
        s.mUpgradeDev[1].isSuccessF = true;
        beginNextDeviceUpgradeIfNeeded();
    } else {
        s.mCurrentFirmwareFrame = 0;
        requestDeviceEnterIAP();
    }
}

// Takes the wanted value as the panel's own, so isPanelLogoNeedUpgrade() answers no until one of
// the two changes. It is also called when the picture cannot be read, which keeps an unreadable
// picture from being reported as needed again and again.
void record_logo_synced()
{
    curPanelLogoPicSync = getPanelLogoSyncValue();
    st().mPanelLogoUpgradeFlag = false;
}

// Starts the picture transfer if the panel's sync value differs from the wanted one.
void on_logo_value(uint32_t value)
{
    const uint32_t req = getPanelLogoSyncValue();
    if (value == req) {
        printf("procP2PTransCommandResponse. No need upgrade as logo picture sync value is same. dev:%d\n ",
               cur_dev().devId);
        record_logo_synced();
        beginNextDeviceUpgradeIfNeeded();
        return;
    }
    // A talk in progress is set to idle, reported and ended on the panel before the transfer
    // begins.
    if (sys_state_get_cnt_ip_talk_st() != eCNT_IP_TALK_ST_IDLE) {
        sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
        CntReportIpTalkReq(0);
        up::CntCtrlSendIpTalkCmdToPanel(0);
    }
    st().mCurrentFirmwareFrame = 0;
    const int size = GetCntLogoPicTotalSize();
    if (size <= 0) {
        PrintErrorLine("procP2PTransCommandResponse. fail in read picture size");
        record_logo_synced();
        beginNextDeviceUpgradeIfNeeded();
        return;
    }
    panelLogoPicFileSize = static_cast<uint32_t>(size);
    // The count 10 covers command, sub-command, four size bytes and four bytes of the new sync
    // value.
    std::vector<uint8_t> cmd = {10, ePANEL_P2P_ONLINE_LOGO_UPGRADE_CMD, ePANEL_P2P_START_UPGRADE_SUB_CMD};
    put_be32(&cmd, static_cast<uint32_t>(size));
    put_be32(&cmd, req);
    send_cmd(cmd);
    st().mChunkResends = 0;
    await(WAIT_LOGO_PICTURE_DOWNLOAD_START_RESPONSE);
}

void on_logo_start(uint8_t result)
{
    if (result != ePANEL_RESPONSE_SUCCESS) {
        goToWaitNextUpgradeTimeoutState();
        return;
    }
    // Closes a descriptor left from an earlier transfer, which the open below would otherwise
    // overwrite and leak.
    close_picture();
    logoPictureFile_fd = open(board_path(PANEL_LOGO_PIC_PATH).c_str(), O_RDONLY | O_CLOEXEC);
    if (logoPictureFile_fd < 0) {
        PrintErrorLine("FATAL Error! Can not open logo picture File\r");
        record_logo_synced();
        goToWaitNextUpgradeTimeoutState();
        return;
    }
    send_chunk(true);
}

// Moves to the next chunk only when the current one is confirmed. Any other index or result sends
// the current chunk again, so a stale answer also uses up one resend.
void on_chunk(uint16_t index, uint8_t result, bool logo)
{
    UpgradeSynInfo& s = st();
    if (index == s.mCurrentFirmwareFrame && result == ePANEL_RESPONSE_SUCCESS) {
        ++s.mCurrentFirmwareFrame;
        s.mChunkResends = 0;
    } else {
        printf("procP2PTransCommandResponse. chunk answer index:%d result:%d, send chunk %d again\n", index, result,
               s.mCurrentFirmwareFrame);
        if (++s.mChunkResends >= kChunkResendMax) {
            goToWaitNextUpgradeTimeoutState();
            return;
        }
    }
    send_chunk(logo);
}

// Checks the answer against the awaited phase: command, sub-command and the
// bytes the phase reads. a points at the device's count byte n.
bool answer_fits(uint8_t phase, const uint8_t* a, size_t n)
{
    // n does not count its own byte, so a[n] is the last byte present. A minimum of 5 therefore
    // covers a[5], and 6 covers the four-byte value at a[3] to a[6].
    const uint8_t cmd = n >= 1 ? a[1] : 0;
    auto upgrade_answer = [&](uint8_t code, uint8_t sub, size_t need) {
        // The length test comes first so that a[2] is read only when it is there.
        return cmd == code && n >= need && a[2] == sub;
    };
    switch (phase) {
    case WAIT_APP_VERSION_RESPONSE:
        return cmd == ePANEL_REPORT_APP_TYPE_CMD && n >= 6;
    case WAIT_ENTER_IAP_RESPONSE:
        return cmd == ePANEL_REPORT_RESPONSE_ENTER_IAP_UPGRADE_CMD && n >= 2;
    case WAIT_APP_DOWNLOAD_START_RESPONSE:
        return upgrade_answer(ePANEL_REPORT_RESPONSE_UPGRADE_CMD, ePANEL_P2P_START_UPGRADE_SUB_CMD, 3);
    case WAIT_APP_INFO_RESPONSE:
        return upgrade_answer(ePANEL_REPORT_RESPONSE_UPGRADE_CMD, ePANEL_P2P_UPGRADE_FILE_CONTENT_SUB_CMD, 5);
    case WAIT_APP_DOWNLOAD_END_RESPONSE:
        return upgrade_answer(ePANEL_REPORT_RESPONSE_UPGRADE_CMD, ePANEL_P2P_END_UPGRADE_FILE_CONTENT_SUB_CMD, 3);
    case WAIT_LOGO_PIC_SYNC_VALUE_RESPONSE:
        return cmd == ePANEL_REPORT_LOGO_SYNC_VALUE_CMD && n >= 6;
    case WAIT_LOGO_PICTURE_DOWNLOAD_START_RESPONSE:
        return upgrade_answer(ePANEL_REPORT_RESPONSE_LOGO_PIC_UPGRADE_CMD, ePANEL_P2P_START_UPGRADE_SUB_CMD, 3);
    case WAIT_LOGO_PICTURE_INFO_RESPONSE:
        return upgrade_answer(ePANEL_REPORT_RESPONSE_LOGO_PIC_UPGRADE_CMD, ePANEL_P2P_UPGRADE_FILE_CONTENT_SUB_CMD, 5);
    case WAIT_LOGO_PIC_DOWNLOAD_END_RESPONSE:
        return upgrade_answer(ePANEL_REPORT_RESPONSE_LOGO_PIC_UPGRADE_CMD, ePANEL_P2P_END_UPGRADE_FILE_CONTENT_SUB_CMD,
                              3);
    default:
        return false;
    }
}

// A device's answer: the whole panel payload N, 0xA4, device id, answer.
void procP2PTransCommandResponse(const uint8_t* p, uint32_t len)
{
    UpgradeSynInfo& s = st();
    // The outer count must match the message exactly. A version answer has 10 bytes: outer count
    // 9, then an inner count of 6 at p[3]. Five bytes are the least that make both p[3] and p[4]
    // readable.
    if (len < 5 || p[0] + 1u != len) {
        printf("procP2PTransCommandResponse. answer of %u bytes dropped\n", len);
        return;
    }
    const uint8_t devId = p[2];
    const uint8_t* a = p + 3;
    const size_t n = a[0];
    if (n + 1 != len - 3u) {
        printf("procP2PTransCommandResponse. answer count %zu does not fit\n", n);
        return;
    }
    // The index is tested first because cur_dev() uses it to index an array of two.
    if (s.mCurrentUpgradeIndex > 1 || devId != cur_dev().devId) {
        printf("procP2PTransCommandResponse. answer of device %d ignored\n", devId);
        return;
    }
    const uint8_t phase = s.mWaitResponsePhase;
    // An unfitting answer leaves phase and countdown alone, so the right answer can still come
    // before the timeout.
    if (!answer_fits(phase, a, n)) {
        printf("procP2PTransCommandResponse. answer %02x does not fit phase %d\n", a[1], phase);
        return;
    }
    switch (phase) {
    case WAIT_APP_VERSION_RESPONSE:
        on_version(devId, a[2], get_be32(a + 3));
        break;
    case WAIT_ENTER_IAP_RESPONSE:
        if (a[2] == ePANEL_RESPONSE_SUCCESS) {
            printf("procP2PTransCommandResponse. success in WAIT_ENTER_IAP_RESPONSE\n");
            requestDeviceStartAppDownload();
        } else {
            printf("procP2PTransCommandResponse. fail in WAIT_ENTER_IAP_RESPONSE\n");
            goToWaitNextUpgradeTimeoutState();
        }
        break;
    case WAIT_APP_DOWNLOAD_START_RESPONSE:
        if (a[3] == ePANEL_RESPONSE_SUCCESS) {
            send_chunk(false);
        } else {
            goToWaitNextUpgradeTimeoutState();
        }
        break;
    case WAIT_APP_INFO_RESPONSE:
    case WAIT_LOGO_PICTURE_INFO_RESPONSE:
        on_chunk(static_cast<uint16_t>(a[3] << 8 | a[4]), a[5], phase == WAIT_LOGO_PICTURE_INFO_RESPONSE);
        break;
    case WAIT_APP_DOWNLOAD_END_RESPONSE:
        // The result is only logged; the version query after the pause shows whether the image
        // took.
        printf("procP2PTransCommandResponse. download end result:%d\n", a[3]);
        goToWaitNextUpgradeTimeoutState();
        break;
    case WAIT_LOGO_PIC_SYNC_VALUE_RESPONSE:
        on_logo_value(get_be32(a + 3));
        break;
    case WAIT_LOGO_PICTURE_DOWNLOAD_START_RESPONSE:
        on_logo_start(a[3]);
        break;
    case WAIT_LOGO_PIC_DOWNLOAD_END_RESPONSE:
        printf("procP2PTransCommandResponse. logo download end result:%d\n", a[3]);
        record_logo_synced();
        // With the active flag cleared here, new requests are accepted during the pause that
        // follows.
        set_active(false);
        goToWaitNextUpgradeTimeoutState();
        break;
    default:
        break;
    }
}

// Runs once per timer message and either pauses after a missing answer or counts the pause itself.
void on_timeout()
{
    UpgradeSynInfo& s = st();
    // Testing for 0 first keeps a stopped countdown from wrapping to 65535.
    if (s.mUpgradeTimeOutVal == 0 || --s.mUpgradeTimeOutVal > 0) return;
    printf("waitResponseTimeout. current upgrade deveice: %d\n", cur_dev().devId);
    if (s.mWaitResponsePhase != WAIT_NEXT_UPGRADE_TIMEOUT) {
        goToWaitNextUpgradeTimeoutState();
        return;
    }
    // Periods 1 to 3 restart the 10-second countdown; the fourth ends the pause after 40 seconds.
    if (++s.mWaitNextUpgradeTimeoutNum < kPausePeriods) {
        s.mUpgradeTimeOutVal = kAnswerTimeoutS;
        return;
    }
    s.mWaitNextUpgradeTimeoutNum = 0;
    s.mWaitResponsePhase = 0;
    beginNextDeviceUpgradeIfNeeded();
}

// Resets the retry count and asks for the version, the first step of every firmware job.
void start_job(uint8_t index)
{
    st().mCurrentUpgradeIndex = index;
    st().mCurrentUpgradeTimes = 0;
    set_active(true);
    requestDeviceAppVersion();
}

void on_decoder_version_req()
{
    UpgradeSynInfo& s = st();
    if (!s.mSupportUpgradeFlag) {
        set_active(false);
        return;
    }
    // A decoder request during a job is dropped, while on_panel_version_req() remembers its own.
    if (active()) return;
    if (IsCntSupportVlanCfg() != eOS_TRUE) {
        s.mUpgradeDev[0].isSuccessF = true;
        return;
    }
    if (!s.mUpgradeDev[0].isSuccessF) {
        // The decoder goes first; a remembered panel request is served here once the decoder is
        // done.
        start_job(0);
    } else if (s.mNeedReqPanelVerFlag) {
        s.mNeedReqPanelVerFlag = false;
        s.mUpgradeDev[1].isSuccessF = false;
        start_job(1);
    }
}

void on_panel_version_req()
{
    UpgradeSynInfo& s = st();
    if (!s.mSupportUpgradeFlag) {
        set_active(false);
        return;
    }
    if (active()) {
        // beginNextDeviceUpgradeIfNeeded() picks this up when it leaves the decoder.
        s.mNeedReqPanelVerFlag = true;
        return;
    }
    if (!s.mUpgradeDev[0].isSuccessF) {
        start_job(0);
        return;
    }
    s.mUpgradeDev[1].isSuccessF = false;
    start_job(1);
}

// Does not look at mSupportUpgradeFlag, since the picture does not come from the upgrade file. The
// index is set to the panel before send_cmd() reads it.
void on_logo_req()
{
    if (active()) return;
    set_active(true);
    st().mCurrentUpgradeIndex = 1;
    st().mPanelLogoUpgradeFlag = true;
    send_cmd({1, ePANEL_P2P_QUERY_LOGO_PIC_TYPE_CMD});
    await(WAIT_LOGO_PIC_SYNC_VALUE_RESPONSE);
    printf("requestPanelLogoSyncValue. send out command\n");
}

void* CtrlAppFwProcTask(void*)
{
    // The timer only posts messages, so timeouts are handled on this task along with the answers
    // and the state needs no lock.
    if (VosEventTimer(1000, nullptr, upgrade_timer_proc, nullptr, 0, VOS_TIMER_PERIODIC) != 0) {
        PrintErrorLine("Start upgrade timer fail! \r");
    }
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(AppFwReceiverQid.load(), 0, 0, &m) != eOD_RET_SUCCESS || m == nullptr) continue;
        auto* msg = static_cast<tSvcMsg*>(m);
        PanelFwPushHandleMsg(msg);
        // The message is freed right after handling, so a handler must not keep a pointer into its
        // data.
        FreeSvcMsg(msg);
    }
    return nullptr;
}

}  // namespace

// Puts the machine into its idle start state and may be called again: the old picture descriptor
// and upgrade header are released or reset before the state is cleared.
void PanelFwPushStateInit()
{
    close_picture();
    ResetUpgradeFileHeader(&gPanelUpgradeHeaderInfo);
    st() = UpgradeSynInfo{};
    set_active(false);
    curPanelLogoPicSync = 0;
    panelLogoPicFileSize = 0;
    // Must follow the clearing above, which sets both ids to 0.
    st().mUpgradeDev[0].devId = kDecoderDevId;
    st().mUpgradeDev[1].devId = kPanelDevId;
    setPanelLogoSyncValue(GetCntLogoSyncValue());
    const bool vlan = IsCntSupportVlanCfg() == eOS_TRUE;
    if (!vlan) {
        printf("borad is not 3.1 central, decoder is no need to upgrade\n");
        st().mUpgradeDev[0].isSuccessF = true;
    }
    // Without the file the flag stays false and version requests are turned away.
    if (InitAndLoadUpgradeFile(&gPanelUpgradeHeaderInfo, PANEL_UPGRADE_FILE_PATH) != eOS_TRUE) {
        PrintErrorLine("cant find panel firmware upgrade file!!!!!!!!!");
        st().mSupportUpgradeFlag = false;
        return;
    }
    st().mSupportUpgradeFlag = true;
    if (vlan && getUpgradeDescrptByFwAndPlatType(eFW_TYPE_DECODE_BOARD, eFW_PLATFORM_STM32F2,
                                                 &gPanelUpgradeHeaderInfo) == nullptr) {
        PrintErrorLine("cant find decoder upgrade file, no need to upgrade decoder!!!!!!!!!");
        st().mUpgradeDev[0].isSuccessF = true;
    }
}

// Runs one step of the machine for one message. The caller keeps the message and frees it.
void PanelFwPushHandleMsg(const tSvcMsg* msg)
{
    if (msg == nullptr) return;
    switch (msg->msgType) {
    case ePANEL_UPGRADE_MSG_TIMEOUT:
        on_timeout();
        break;
    case ePANEL_UPGRADE_MSG_P2P_XCONN_INFO:
        printf("CtrlAppFwProcTask. unexpected channel state message\n");
        break;
    case ePANEL_UPGRADE_MSG_P2P_DATA_INFO:
        procP2PTransCommandResponse(msg->data, msg->length);
        break;
    case ePANEL_UPGRADE_MSG_REQ_DECODER_VERSION:
        on_decoder_version_req();
        break;
    case ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION:
        on_panel_version_req();
        break;
    case ePANEL_UPGRADE_MSG_REQ_PANEL_LOGO_SYNC_VALUE:
        on_logo_req();
        break;
    default:
        printf("CtrlAppFwProcTask. unknown message %d\n", msg->msgType);
        break;
    }
}

// Reads the task's state without a lock, so call it on the thread that steps the machine.
uint8_t PanelFwPushPhase()
{
    return st().mWaitResponsePhase;
}

uint16_t PanelFwPushTimeout()
{
    return st().mUpgradeTimeOutVal;
}

// The order matters: state first, then the queue, and the task last, because it reads both from
// its first pass.
int PanelFwPushModuleInit()
{
    PanelFwPushStateInit();
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(kQueueLen, 0, &qid) != eOD_RET_SUCCESS || qid == VOS_INVALID_QID) {
        PrintErrorLine("Start AppFwReceiverQid fail! \r");
        return -1;
    }
    // Published before the task is created, since the task loads it to receive.
    AppFwReceiverQid = qid;
    up::SetPanelUpgradeQid(qid);
    tVosTid tid{};
    if (VosNewTask(CtrlAppFwProcTask, nullptr, eOD_PRIO_MEDIUM, kTaskStack, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start CtrlAppFwProcTask fail! \r");
        return -1;
    }
    return 0;
}

// On 0 the receiving task frees the message; on -1 it still belongs to the caller. Before the
// queue exists the result is -1.
int32_t SendMsgToPanelUpgradeTask(tSvcMsg* msgP)
{
    const tVosQid qid = AppFwReceiverQid.load();
    if (msgP == nullptr || qid == VOS_INVALID_QID) return -1;
    return VosTxQueue(qid, msgP) == eOD_RET_SUCCESS ? 0 : -1;
}

// Posts one tick to the task. If the message cannot be allocated or queued that tick is lost, and
// the running countdown lasts a second longer.
int32_t upgrade_timer_proc(void*)
{
    tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_TIMER, ePANEL_UPGRADE_MSG_TIMEOUT, 0);
    if (msg == nullptr) {
        PrintErrorLine("alloc memory fail!\r");
        return 0;
    }
    if (SendMsgToPanelUpgradeTask(msg) != 0) {
        PrintErrorLine("Send msg fail!\r");
        FreeSvcMsg(msg);
    }
    return 0;
}

// Compares the value last recorded for the panel with the wanted one; any difference counts, not
// just a higher value.
eOsBool isPanelLogoNeedUpgrade()
{
    return curPanelLogoPicSync.load() != getPanelLogoSyncValue() ? eOS_TRUE : eOS_FALSE;
}

// on_logo_value() overwrites this with the size it reads itself before a transfer starts.
void setPanelLogoFileTotalSize(uint32_t totalSize)
{
    panelLogoPicFileSize = totalSize;
}
