/*
 * Moves intercom audio between the panel and the peer, and plays prompt sounds to the panel when
 * no call is up. Frames arriving from the panel are the clock: each one either goes out to the
 * peer or advances a prompt by one step, so no timer paces the sounds. The opposite direction runs
 * in the receive task, which has its own socket and passes the peer's frames on while the state is
 * talking. The playback positions are atomics because the manager resets them from outside the
 * playing task, and the send socket has a mutex.
 */
#include "app/cnt_ctrl_app/lan/ip_talk.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/lan_socket.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

constexpr uint32_t kPanelFrameMax = 984;
constexpr size_t kRingLen = 128;
constexpr size_t kMuteLen = 128;
constexpr size_t kMicAlarmLen = 9280;
constexpr size_t kClassOverLen = 15872;
constexpr uint16_t kRingLastOfs = 96;
constexpr int kRingFrames = 120;
constexpr int kRingMuteFrames = 300;
constexpr int kHangupFrames = 40;
constexpr int kHangupMuteFrames = 40;
constexpr int kMicAlarmRestFrames = 500;
// Outside a call the receive task sleeps until the state becomes talking;
// it looks again after this long all the same.
constexpr uint32_t kIdleWaitMs = 60 * 1000;
constexpr useconds_t kRetryWaitUs = 100 * 1000;
constexpr int kRcvWaitMs = 100;
constexpr size_t kRcvBufLen = 1024;

// Filled once under gPromptsLoaded and only read afterwards, so playback takes no lock. A file
// that cannot be opened leaves its buffer at zero, and those zero frames are played instead.
struct Prompts {
    uint8_t ring[kRingLen] = {};
    uint8_t mute[kMuteLen] = {};
    uint8_t micAlarm[kMicAlarmLen] = {};
    uint8_t classOver[kClassOverLen] = {};
};
Prompts gPrompts;
std::once_flag gPromptsLoaded;

// Playback positions: the panel receive task plays, the manager resets.
std::atomic<uint16_t> fileOffset{0};
// Counts frames within the current phase, tone or silence, and restarts at each change of phase.
std::atomic<uint16_t> counter{0};
std::atomic<uint8_t> muteFlag{0};
std::atomic<uint16_t> alarmFileOffset{0};
std::atomic<uint16_t> alarmCount{0};
// Non-zero during the rest after the alarm sound; alarmCount then counts the panel frames that
// pass in silence.
std::atomic<uint16_t> alarmSleepFlag{0};
std::atomic<uint16_t> classoverAlarmFileOffset{0};

// The send socket and the peer (host order) and port it was made for.
std::mutex gSendMutex;
// The address is kept as the state gives it, before the fallback to the server, so 0 is a valid
// value here.
int gSendSock = -1;
uint32_t gSendIp = 0;
uint16_t gSendPort = 0;

void load_prompt(const char* path, uint8_t* buf, size_t len, const char* failText)
{
    FILE* fp = fopen(board_path(path).c_str(), "rb");
    if (fp == nullptr) return;
    if (fread(buf, 1, len, fp) != len) PrintErrorLine("%s\n", failText);
    fclose(fp);
}

void send_frame_to_panel(const uint8_t* frame)
{
    up::CntCtrlSendIpTalkDataToPanel(frame, IP_TALK_FRAME_LEN);
}

// The peer in network order: the state's address, or the server when it is 0.
uint32_t peer_addr(uint32_t ipHost)
{
    return ipHost != 0 ? htonl(ipHost) : GetLanServerIp();
}

bool addr_usable(uint32_t addrNet)
{
    return addrNet != htonl(INADDR_ANY) && addrNet != htonl(INADDR_BROADCAST);
}

// The caller holds gSendMutex.
void close_send_sock_locked()
{
    if (gSendSock >= 0) close(gSendSock);
    gSendSock = -1;
}

// Sends one 48-byte datagram: header bytes 6 and 7 carry len, low byte first (32 gives 20 00 in
// hex), and the audio is cut to 32 bytes or padded with zeros.
void send_to_peer(const uint8_t* data, uint32_t len)
{
    uint8_t dgram[IP_TALK_DATAGRAM_LEN] = {
        10, 8, 6, 1, 1, 0, static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8)};
    memcpy(dgram + IP_TALK_HEADER_LEN, data, len < IP_TALK_FRAME_LEN ? len : IP_TALK_FRAME_LEN);
    const uint32_t ip = sys_state_get_cnt_ip_talk_ip();
    const uint16_t port = sys_state_get_cnt_ip_talk_port();
    std::lock_guard<std::mutex> lock(gSendMutex);
    // A new peer or port gets a new socket. A port of 0 also closes the old one here, and as none
    // is opened for it, the call ends with the error line.
    if (gSendSock >= 0 && (gSendIp != ip || gSendPort != port)) close_send_sock_locked();
    // The socket is not connected and the destination is worked out for each datagram, so a
    // changed server address takes effect without reopening.
    const uint32_t dest = peer_addr(ip);
    if (gSendSock < 0 && port != 0) {
        gSendSock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        gSendIp = ip;
        gSendPort = port;
        printf("IP talk Peer IP is :%x, port is:%d\n", ntohl(dest), port);
    }
    if (gSendSock < 0) {
        PrintErrorLine("SendDataToServer: Create Sending socket failed\n");
        return;
    }
    if (!addr_usable(dest)) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = dest;
    to.sin_port = htons(port);
    // A full send buffer drops this frame instead of holding up the panel's receive task; late
    // audio would be of no use.
    sendto(gSendSock, dgram, sizeof dgram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Ring tone then silence: ringFrames frames of the tone, muteFrames of silence.
void play_ring(int ringFrames, int muteFrames)
{
    // The silent phase sends real frames too, the first 32 bytes of the mute sound again and
    // again. Its last frame rewinds the tone, so the next call starts a new ring.
    if (muteFlag.load() != 0) {
        send_frame_to_panel(gPrompts.mute);
        if (++counter >= muteFrames) {
            counter = 0;
            muteFlag = 0;
            fileOffset = 0;
        }
        return;
    }
    uint16_t ofs = fileOffset.load();
    // The tone is 128 bytes, so valid offsets are 0, 32, 64 and 96; it loops every four frames,
    // and 120 frames play it 30 times.
    if (ofs > kRingLastOfs) ofs = 0;
    send_frame_to_panel(gPrompts.ring + ofs);
    fileOffset = ofs >= kRingLastOfs ? 0 : static_cast<uint16_t>(ofs + IP_TALK_FRAME_LEN);
    if (++counter >= ringFrames) {
        counter = 0;
        muteFlag = 1;
    }
}

// The microphone alarm sounds for its 290 frames, then rests for 500.
void play_mic_alarm()
{
    // Nothing is sent to the panel while resting. A full cycle therefore takes 290 + 500 = 790
    // panel frames.
    if (alarmSleepFlag.load() != 0) {
        if (++alarmCount >= kMicAlarmRestFrames) {
            alarmSleepFlag = 0;
            alarmCount = 0;
            alarmFileOffset = 0;
        }
        return;
    }
    // The position is read once and the local copy used for both the bound and the pointer, so a
    // reset by the manager in between cannot affect this frame.
    uint16_t ofs = alarmFileOffset.load();
    if (ofs > kMicAlarmLen - IP_TALK_FRAME_LEN) ofs = 0;
    send_frame_to_panel(gPrompts.micAlarm + ofs);
    alarmCount = 0;
    ofs = static_cast<uint16_t>(ofs + IP_TALK_FRAME_LEN);
    if (ofs >= kMicAlarmLen) {
        ofs = 0;
        alarmSleepFlag = 1;
    }
    alarmFileOffset = ofs;
}

// The class-over sound plays once per alarm.
void play_class_over_alarm()
{
    // The sound lasts 15872 / 32 = 496 frames, one for each call.
    uint16_t ofs = classoverAlarmFileOffset.load();
    if (ofs > kClassOverLen - IP_TALK_FRAME_LEN) ofs = 0;
    send_frame_to_panel(gPrompts.classOver + ofs);
    ofs = static_cast<uint16_t>(ofs + IP_TALK_FRAME_LEN);
    if (ofs < kClassOverLen) {
        classoverAlarmFileOffset = ofs;
        return;
    }
    // The sound has ended: the position goes back for the next alarm and the flag is cleared, so
    // the next idle frame does not start it again. Then the loop timer is set up and the panel is
    // told.
    classoverAlarmFileOffset = 0;
    sys_state_set_class_over_alarm_act_flag(0);
    up::class_over_alarm_loop_timer_init();
    up::CntCtrlSendAlarmActToPanel();
}

// The receive task's socket and its port.
int gRcvSock = -1;
uint16_t gRcvPort = 0;

void close_rcv_sock()
{
    if (gRcvSock >= 0) close(gRcvSock);
    gRcvSock = -1;
    gRcvPort = 0;
}

// Empties the socket without blocking, until recvfrom reports an error or nothing left. An empty
// datagram does not end the loop; the length check discards it.
void drain_rcv_sock()
{
    uint8_t buf[kRcvBufLen];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n =
            recvfrom(gRcvSock, buf, sizeof buf - 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) return;
        // The state is checked for each datagram, so audio still queued when a call ends is read
        // and thrown away.
        if (sys_state_get_cnt_ip_talk_st() != eCNT_IP_TALK_ST_WORKING) continue;
        if (static_cast<size_t>(n) < IP_TALK_DATAGRAM_LEN) continue;
        // Only the sender's address has to match the peer; its source port is not compared.
        if (from.sin_addr.s_addr != peer_addr(sys_state_get_cnt_ip_talk_ip())) continue;
        send_frame_to_panel(buf + IP_TALK_HEADER_LEN);
    }
}

}  // namespace

void LoadIpTalkPromptFiles()
{
    std::call_once(gPromptsLoaded, [] {
        load_prompt("/opt/smp86xx/ip_ring.celt", gPrompts.ring, kRingLen, "read ring file failed");
        load_prompt("/opt/smp86xx/ip_mute.celt", gPrompts.mute, kMuteLen, "read mute file failed");
        load_prompt("/opt/smp86xx/stubalarm.celt", gPrompts.micAlarm, kMicAlarmLen, "read mic alarm file failed");
        load_prompt("/opt/smp86xx/classover_alarm.celt", gPrompts.classOver, kClassOverLen,
                    "read class over alarm file failed");
    });
}

void ResetRingFile()
{
    fileOffset = 0;
    counter = 0;
    muteFlag = 0;
}

void ResetMicAlarmFile()
{
    alarmFileOffset = 0;
    alarmCount = 0;
    alarmSleepFlag = 0;
}

void ResetClassOverAlarmFile()
{
    classoverAlarmFileOffset = 0;
}

// While talking or listening the frame itself is sent; in the other states its content is ignored
// and it merely drives the prompts. A null pointer advances nothing.
void SendIpTalkDataToPeer(const uint8_t* data, uint32_t len)
{
    if (data == nullptr) return;
    // Either this task or the receive task may get here first; call_once makes the later one wait
    // for the loading or skip it.
    LoadIpTalkPromptFiles();
    const cntIpTalkStatus st = sys_state_get_cnt_ip_talk_st();
    if (st == eCNT_IP_TALK_ST_WORKING || st == eCNT_IP_TALK_ST_LISTENER) {
        if (len > kPanelFrameMax) return;
        send_to_peer(data, len);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(gSendMutex);
        close_send_sock_locked();
    }
    if (st == eCNT_IP_TALK_ST_CALL_ON_REQ) {
        play_ring(kRingFrames, kRingMuteFrames);
    } else if (st == eCNT_IP_TALK_ST_CALL_OFF_REQ) {
        play_ring(kHangupFrames, kHangupMuteFrames);
    } else if (st == eCNT_IP_TALK_ST_IDLE) {
        // The microphone alarm takes precedence: while its flag is set, even during its rest, the
        // class-over sound does not advance.
        if (sys_state_get_mic_alarm_act_flag() != 0) {
            play_mic_alarm();
        } else if (sys_state_get_class_over_alarm_act_flag() != 0) {
            play_class_over_alarm();
        }
    }
}

void IpTalkRcvStep()
{
    // Listening counts as outside a call here: such a station sends its microphone but opens no
    // receive socket.
    if (sys_state_get_cnt_ip_talk_st() != eCNT_IP_TALK_ST_WORKING) {
        close_rcv_sock();
        sys_state_wait_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING, kIdleWaitMs);
        return;
    }
    const uint16_t port = sys_state_get_cnt_ip_talk_port();
    // A port change during a call closes the old socket, and the same pass then opens the new one.
    if (gRcvSock >= 0 && port != gRcvPort) close_rcv_sock();
    if (gRcvSock < 0) {
        if (port == 0) {
            // The pauses here and after a failed open keep the task's endless loop from spinning.
            usleep(kRetryWaitUs);
            return;
        }
        gRcvSock = CreateUdpSock(port);
        if (gRcvSock < 0) {
            usleep(kRetryWaitUs);
            return;
        }
        gRcvPort = port;
    }
    // The wait is limited to 100 ms so that the next pass notices a changed state or port even
    // when no audio arrives.
    if (LanWaitReadable(gRcvSock, kRcvWaitMs) == 1) drain_rcv_sock();
}

void* CntIpTalkRcvTask(void*)
{
    LoadIpTalkPromptFiles();
    for (;;) IpTalkRcvStep();
    return nullptr;
}
