// The broadcast receiver task.
#include "app/multi_media_app/brd_receiver.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cnt_ctrl_app/store/brd_session_info.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "app/multi_media_app/brd_preproc.h"
#include "app/multi_media_app/media_hooks.h"
#include "lib/sys_services/sys_services.h"

// Holds the invalid id until BrdReceiverModuleInit has created the queue; SendMsgToBrdReceiver
// refuses messages until then.
std::atomic<tVosQid> BrdReceiverQid{VOS_INVALID_QID};
tVosTid BrdRecevierTaskId;
std::atomic<int> video_fwd_socket{-1};
sockaddr_in video_fwd_addr;
std::atomic<int> fwd_socket{-1};
sockaddr_in fwd_addr;

namespace {

using Clock = std::chrono::steady_clock;

constexpr useconds_t kVideoPollUs = 10000;
constexpr useconds_t kAudioPollUs = 5000;
constexpr auto kQuickEnd = std::chrono::seconds(1);

// How one player cycle ended.
struct CycleEnd {
    bool sessionOver;  // the session id moved on (or the cycle could not start)
    bool quick;        // the player did not open, or ended within a second
};

bool open_fwd_socket(std::atomic<int>& sock)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Turns off multicast loopback, so relayed datagrams are not delivered back to this host,
    // where the player listens to the same group.
    const int off = 0;
    const int rc = fd < 0 ? -1 : setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &off, sizeof off);
    if (rc != 0) {
        PrintErrorLine("forward socket error: %d  %d\n", fd, rc);
        if (fd >= 0) close(fd);
        return false;
    }
    sock.store(fd, std::memory_order_release);
    return true;
}

void close_fwd_socket(std::atomic<int>& sock)
{
    // Takes the descriptor out before closing it, so relay_rule finds -1 from then on. It also
    // lets the cycles call this when opening failed.
    const int fd = sock.exchange(-1);
    if (fd >= 0) close(fd);
}

void fill_fwd_addr(sockaddr_in& addr, const tBrdReceiverMsg* msg)
{
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(msg->port);
    // Copied unchanged, so the message must hold the address in network order, while the port is
    // in host order.
    addr.sin_addr.s_addr = msg->addr;
}

void group_text(const tBrdReceiverMsg* msg, char (&text)[INET_ADDRSTRLEN])
{
    in_addr a;
    a.s_addr = msg->addr;
    if (inet_ntop(AF_INET, &a, text, sizeof text) == nullptr) text[0] = '\0';
}

// Polls until the session id moves on (true) or the player has ended (false).
bool poll_player(uint16_t sesId, useconds_t intervalUs)
{
    for (;;) {
        // Tested before the player, so when both have ended the session change wins and no reopen
        // follows.
        if (sys_state_get_brd_ses_id() != sesId) return true;
        if (TarvoPlayerIsQuit() == eOS_TRUE) return false;
        usleep(intervalUs);
    }
}

// Waits between reopens; true when the session moved on meanwhile.
bool backoff(uint16_t sesId)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(BRD_REOPEN_BACKOFF_MS);
    // Waits in steps of 10 ms, so a new session is noticed soon instead of after the full second.
    while (Clock::now() < end) {
        if (sys_state_get_brd_ses_id() != sesId) return true;
        usleep(kVideoPollUs);
    }
    return sys_state_get_brd_ses_id() != sesId;
}

CycleEnd brd_video_receiver(const tBrdReceiverMsg* msg)
{
    // These values stand if no forward socket can be opened: run_session then gives up the session
    // instead of retrying.
    CycleEnd end = {true, true};
    if (open_fwd_socket(video_fwd_socket)) {
        fill_fwd_addr(video_fwd_addr, msg);
        // Gain 0 is both stored and posted, so gain_rule reports only later differences from it.
        decoder.gain = 0;
        PostSvcRecord(eMSG_SRC_TYPE_BRD, eSVC_MSG_TYPE_ADJUST_BRD_GAIN,
                      tSvcByteMsg{static_cast<uint8_t>(decoder.gain)});
        char group[INET_ADDRSTRLEN];
        group_text(msg, group);
        // Taken before the open, so time spent opening counts towards the one second.
        const Clock::time_point start = Clock::now();
        const bool opened = OpenTarvoVideo(group, msg->port) == eAV_OP_RET_SUCCESS;
        end.sessionOver = poll_player(msg->SesID, kVideoPollUs);
        end.quick = !opened || Clock::now() - start < kQuickEnd;
        ClearBrdSessionInfo();
    }
    CloseTarvoVideo();
    // Closed after the player, whose callback sends through this socket.
    close_fwd_socket(video_fwd_socket);
    return end;
}

CycleEnd brd_receiver(const tBrdReceiverMsg* msg)
{
    CycleEnd end = {true, true};
    if (open_fwd_socket(fwd_socket)) {
        fill_fwd_addr(fwd_addr, msg);
        // Overwrites the pointers without freeing them. This relies on the previous audio cycle
        // having ended with BrdDecoderRelease. The zeroed snd_fd makes the first data datagram
        // build a decoder.
        memset(&decoder, 0, sizeof decoder);
        decoder.gain = static_cast<int8_t>(BRD_GAIN_UNSET);
        char group[INET_ADDRSTRLEN];
        group_text(msg, group);
        const Clock::time_point start = Clock::now();
        const bool opened = OpenTarvoAudio(group, msg->port) == eAV_OP_RET_SUCCESS;
        end.sessionOver = poll_player(msg->SesID, kAudioPollUs);
        end.quick = !opened || Clock::now() - start < kQuickEnd;
    }
    CloseTarvoAudio();
    close_fwd_socket(fwd_socket);
    // Must follow CloseTarvoAudio, because the player's callback decodes with these objects.
    BrdDecoderRelease();
    return end;
}

void run_session(const tBrdReceiverMsg* msg)
{
    stream_descr_info_t info;
    memset(&info, 0, sizeof info);
    // Copies one byte less than the field, so the NUL from the memset ends the name for the strlen
    // below. The session id stays 0 in the store, so the first description with another id
    // replaces this provisional name.
    memcpy(info.sessName, msg->taskName, sizeof info.sessName - 1);
    SetBrdSessionInfo(&info);
    up::brd::CntCtrlSendBrdSessionCmd(msg->SesID, static_cast<uint8_t>(strlen(info.sessName)), info.sessName);
    // Empties the content line until a description names the file.
    up::brd::CntCtrlSendBrdContentCmd(0, nullptr);

    int quickEnds = 0;
    for (;;) {
        // After three quick ends in a row, each further reopen waits first; one longer cycle sets
        // the count back to 0. A session change during the wait ends the loop.
        if (quickEnds >= BRD_QUICK_ENDS_BEFORE_BACKOFF && backoff(msg->SesID)) break;
        // The mode is asked anew for each cycle, so a reopen can switch between video and audio
        // within one session.
        const CycleEnd end = sys_get_vlc_brd_state() == eOS_TRUE ? brd_video_receiver(msg) : brd_receiver(msg);
        if (end.sessionOver) break;
        quickEnds = end.quick ? quickEnds + 1 : 0;
    }
}

void SendDecodeStopMsg()
{
    SendBrdGinMsg(eSVC_MSG_TYPE_BRD_DECODE_STOP, nullptr, 0);
}

}  // namespace

void BrdReceiverProcMsg(tBrdReceiverMsg* msg)
{
    if (msg == nullptr) {
        printf("error at msgRet != VOS_NO_ERR\n");
    } else if (msg->msgType != eSVC_MSG_TYPE_START_DECOER) {
        printf("error at rcvMsgP->msgType != eSVC_MSG_TYPE_START_DECOER\n");
    } else {
        run_session(msg);
    }
    // The message is owned here and must come from malloc. It is released on every path; free
    // accepts the null of a failed receive.
    free(msg);
    SendDecodeStopMsg();
}

void* BrdRecevierTask(void* argP)
{
    (void)argP;
    for (;;) {
        tOdMsg m = nullptr;
        const bool received = VosRxQueue(BrdReceiverQid.load(), 0, 0, &m) == eOD_RET_SUCCESS;
        BrdReceiverProcMsg(received ? static_cast<tBrdReceiverMsg*>(m) : nullptr);
        // A queue that cannot be read would otherwise spin.
        if (!received) usleep(kVideoPollUs);
    }
    return nullptr;
}

int BrdReceiverModuleInit()
{
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(200, 8, &qid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start VorbisDecoerQId fail! \r\n");
        return -1;
    }
    // Published before the task starts, because the task loads the id for its first receive.
    BrdReceiverQid = qid;
    if (VosNewTask(BrdRecevierTask, nullptr, eOD_PRIO_HIGH, 0x200000, &BrdRecevierTaskId) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start VorbisDecoerTaskId fail! \r\n");
        return -1;
    }
    return 0;
}

// After 0 the receiver task frees the message. On -1 nothing is freed here, so it remains with the
// caller.
int SendMsgToBrdReceiver(tBrdReceiverMsg* msg)
{
    if (msg == nullptr || BrdReceiverQid.load() == VOS_INVALID_QID) return -1;
    return VosTxQueue(BrdReceiverQid, msg) == eOD_RET_SUCCESS ? 0 : -1;
}
