// Network video plug-in: multicast input and the main loop (receive, DMA
// buffers, send, supervision with its recovery rules, clean-up).
#include "app/multi_media_app/tarvovideo_loop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/multi_media_app/brd_preproc.h"
#include "app/multi_media_app/tarvovideo_actions.h"
#include "app/multi_media_app/tarvovideo_file.h"
#include "app/multi_media_app/tarvovideo_play.h"
#include "app/multi_media_app/tarvovideo_setup.h"
#include "lib/sys_services/sys_services.h"
#include "platform/media_sdk/demux_pts.h"
#include "platform/media_sdk/demux_receive.h"
#include "platform/media_sdk/rmlibplay_control.h"
#include "platform/media_sdk/rmlibplay_run.h"
#include "platform/media_sdk/vcxo.h"
#include "platform/sys/sys.h"

// Supervision passes in a row in which the audio output showed no PTS. One PTS sets it back to 0.
RMuint32 audLostCounter = 0;
// Set until the first datagram for which the pre-processing returns neither 1 nor an error. While
// it is set, a result of 1 does not restart the stream.
RMbool isFirstPlay = 1;
// The value of newTimeVal at the last supervision pass. newTimeVal itself moves only when stream
// data arrives, so the difference is a gap in the data.
time_t curTimeVal = 0;
time_t newTimeVal = 0;

namespace {

const RMuint32 kFifoReadyBit = 1u << 8;
const RMuint32 kRecoverAfterPendings = 100;
const RMuint32 kAudioLostLimit = 3000;
const time_t kDataGapSeconds = 15;
// Receive buffer asked for the multicast socket. The kernel doubles it for
// its bookkeeping: 4 MiB of kernel memory at most, about 1 800 datagrams of
// 1500 bytes or 0.26 s at 80 Mbit/s, ride out a loop held up by the decoders
// or the scheduler (the system default holds 92, about 13 ms).
const int kReceiveBufferBytes = 2 << 20;
// Real-time priority of the loop (first-in first-out, low among real-time
// threads): a datagram's arrival runs the loop at once on a busy machine.
const RMint32 kLoopRealtimePriority = 10;
// The event wait while a buffer waits for room in the FIFO (half of it is
// waited at each pass).
const RMuint32 kFifoWaitUs = 10000;

time_t now_seconds()
{
    return static_cast<time_t>(sys_clock().mono_ms() / 1000);
}

RMuint32 buffer_size(RMLibPlayHandle* h)
{
    return 1u << h->playback_options.dmapool_log2size;
}

bool multicast_input(RMLibPlayHandle* h)
{
    return h->demux_options.multicast_count > 0;
}

DCCDemuxTask* demux_task(RMLibPlayHandle* h)
{
    return h->pDemuxSource != nullptr ? static_cast<DCCDemuxTask*>(h->pDemuxSource->source) : nullptr;
}

// The video decoder's new-picture event, when its source names one.
const RUAEvent* new_picture_event(RMLibPlayHandle* h)
{
    if (h->pVideoSource == nullptr || h->pVideoSource->event[2].ModuleID == 0) return nullptr;
    return &h->pVideoSource->event[2];
}

// An ID set in the demux context wins over the one asked from the task. Without a demux source the
// result is 0.
RMuint32 demux_module(RMLibPlayHandle* h)
{
    demux_context* dc = tarvo_demux_context(h);
    if (dc->demux_module_ID != 0 || h->pDemuxSource == nullptr) return dc->demux_module_ID;
    return DCCGetDemuxTaskModuleId(demux_task(h));
}

// multicast_read_count and multicast_bytes_left always add up to the buffer size. They are reset
// together here and moved by the same payload in tarvovideo_take_datagram.
void reset_fill(RMLibPlayHandle* h)
{
    tarvovideo_context* t = tarvo_context(h);
    t->multicast_read_count = 0;
    t->multicast_bytes_left = static_cast<RMint32>(buffer_size(h));
}

// The buffer being filled is closed: it waits to be sent.
void close_filled_buffer(RMLibPlayHandle* h)
{
    // The count must be taken before reset_fill clears it. The buffer stays in dc->buf, and the
    // non-zero size_to_send keeps the loop from receiving until it has been sent.
    tarvo_demux_context(h)->size_to_send = static_cast<RMuint32>(tarvo_context(h)->multicast_read_count);
    reset_fill(h);
}

// The sequence is read byte by byte as little-endian, whatever the host: bytes 1, 2, 0, 0 give
// 513. It reads up to p[11], so the caller compares the length with FRAME_HEADER_LEN first.
bool is_data_datagram(const RMuint8* p)
{
    RMuint32 sequence = static_cast<RMuint32>(p[8]) | static_cast<RMuint32>(p[9]) << 8 |
                        static_cast<RMuint32>(p[10]) << 16 | static_cast<RMuint32>(p[11]) << 24;
    return p[0] != BRD_FLAG_STREAM_DESCR && sequence == BRD_VIDEO_DATA_SEQUENCE;
}

// Throws away the partly filled buffer, since its data belongs to the old stream, and goes back to
// the first-play state. Further datagrams of the same kind then cause no second restart before
// data has come.
void restart_stream(RMLibPlayHandle* h)
{
    demux_context* dc = tarvo_demux_context(h);
    if (dc->buf != nullptr) RUAReleaseBuffer(h->pDMA, dc->buf);
    dc->buf = nullptr;
    reset_fill(h);
    printf("Video bitrate is changed!");
    fflush(stdout);
    RecoverRmPendStatus(h);
    isFirstPlay = 1;
}

// A DMA buffer for the datagram: 1 got one, 0 the datagram is dropped, -1
// the loop ends.
int take_dma_buffer(RMLibPlayHandle* h)
{
    demux_context* dc = tarvo_demux_context(h);
    RMuint8* buffer = nullptr;
    RMstatus st = RUAGetBuffer(h->pDMA, &buffer, 0);
    if (st == RM_OK) {
        // The count covers failures in a row, so one success clears it.
        gRmPendNum = 0;
        dc->buf = buffer;
        return buffer != nullptr ? 1 : 0;
    }
    if (st == RM_PENDING) {
        // Pendings 1 to 100 each drop the datagram and ask for the FIFO event. From number 101 on,
        // the recovery runs instead.
        if (++gRmPendNum <= kRecoverAfterPendings) {
            if (leave_buffering_stage(h, 0) != RM_OK) return -1;
            h->waitForFIFOReadyMask |= kFifoReadyBit;
            return 0;
        }
        printf("Recover RUAGetBuffer:RM_PENDING\r\n");
        RecoverRmPendStatus(h);
        return 0;
    }
    RMNOTIFY(nullptr, st, "rmlibplay_demux_common_get_next_dma_buffer_to_fill failed\n");
    return -1;
}

// Waits up to a second for a datagram, polling commands every 100 ms so
// that a Quit ends a quiet run at once: 1 readable, 0 a quiet second, -1 the
// loop ends.
int wait_datagram(RMLibPlayHandle* h)
{
    tarvovideo_context* t = tarvo_context(h);
    for (int slice = 0; slice < 10; ++slice) {
        if (t->multicast_socket == RM_INVALID_SOCKET) {
            // Sleeps as long as a select slice would, so that ten slices still make a second.
            RMMicroSecondSleep(100000);  // nothing to wait on
        } else if (RMSocketSelect(t->multicast_socket, 100)) {
            return 1;
        }
        // The last slice is not polled here because receive_phase polls right after an idle
        // second.
        if (slice < 9 && process_key(h, nullptr, 0, 0) == RMProcess_key_goto_cleanup) return -1;
    }
    return 0;
}

// The receive phase: false when the loop ends.
bool receive_phase(RMLibPlayHandle* h)
{
    tarvovideo_context* t = tarvo_context(h);
    static RMuint8 datagram[TARVO_RECV_BUF];  // one video playback at a time
    for (;;) {
        int ready = wait_datagram(h);
        if (ready < 0) return false;
        if (ready > 0) {
            RMint32 length = RMSocketRecv(t->multicast_socket, datagram, sizeof datagram);
            // A positive result ends the phase even with no buffer to send, as after a restart or
            // a bad datagram, so that supervision gets its turn.
            int r = tarvovideo_take_datagram(h, datagram, length);
            if (r < 0) return false;
            if (r > 0) return true;
        } else if (t->multicast_read_count != 0) {
            // After a quiet second a partly filled buffer is sent as it is. Otherwise the last
            // data before a pause would wait for the stream to resume.
            close_filled_buffer(h);
            return true;
        }
        // Commands are polled after every datagram and every idle second.
        if (process_key(h, nullptr, 0, 0) == RMProcess_key_goto_cleanup) return false;
    }
}

DCCDemuxOutput* decoder_output(RMLibPlayHandle* h, RMuint32 type)
{
    RMlibplay_pid_output_handle* o = find_output_handle_from_pid_type(h, type, RMlibplay_output_type_decoder);
    return o != nullptr ? o->handle[0] : nullptr;
}

// Works in two stages. Until first_pts_set, it looks for the time base that resync_timer
// subtracts. After that, it reports new PTS values and watches for lost audio.
void track_pts(RMLibPlayHandle* h)
{
    demux_context* dc = tarvo_demux_context(h);
    tarvovideo_context* t = tarvo_context(h);
    DCCDemuxOutput* video = decoder_output(h, RMFP_pid_type_video);
    DCCDemuxOutput* audio = decoder_output(h, RMFP_pid_type_audio);
    if (dc->first_pts_set) {
        notify_new_pts(h, video, &t->LastDemuxedVPTS, &t->LastVideoByteCount, RMLibPlay_device_video);
        notify_new_pts(h, audio, &t->LastDemuxedAPTS, &t->LastAudioByteCount, RMLibPlay_device_audio);
        if (audio == nullptr) return;
        RMuint64 pts = 0;
        if (DCCShowDemuxOutputPTS(audio, &pts) == RM_OK) {
            // Audio is restarted only after 3000 passes in a row without a PTS, and only if a PTS
            // was demuxed before. A stream whose audio has not begun is left alone.
            audLostCounter = 0;
        } else if (++audLostCounter >= kAudioLostLimit && t->LastDemuxedAPTS != 0) {
            printf("recover audio\n");
            Stop(h, RMLibPlay_device_audio, DCCStopMode_LastFrame, 0, 1);
            Play(h, RMLibPlay_device_audio, 0);
            audLostCounter = 0;
        }
        return;
    }
    bool found = false;
    RMint64 first = 0;
    for (DCCDemuxOutput* o : {video, audio}) {
        RMuint64 pts = 0;
        if (o == nullptr || DCCShowDemuxOutputPTS(o, &pts) != RM_OK) continue;
        RMint64 pts90 = static_cast<RMint64>(pts * 2);
        // The earlier of the two streams sets the base: shown values of 90000 for video and 89000
        // for audio become 180000 and 178000, and 178000 is kept. If only one has a PTS, that one
        // is used.
        first = found ? std::min(first, pts90) : pts90;
        found = true;
    }
    // Without video PTS sending, the base is 0 and no stream has to show a PTS first.
    if (!h->playback_options.send_video_pts) {
        dc->first_pts_set = 1;
        dc->first_pts = 0;
    } else if (found) {
        dc->first_pts_set = 1;
        dc->first_pts = first;
    }
}

// Resynchronises the playback timer on the displayed picture: false when
// the loop ends.
bool resync_timer(RMLibPlayHandle* h)
{
    demux_context* dc = tarvo_demux_context(h);
    RMuint32 surface = dc->video_module_ID;
    RMuint64 pts = 0;
    RMstatus st = RUAExchangeProperty(h->pRUA, DisplayBlock, RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS,
                                      &surface, sizeof surface, &pts, sizeof pts);
    // No answer yet is not an error. dc->resync_timer stays set, so the next pass asks again.
    if (st == RM_PENDING) return true;
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "Cannot get current display pts\n");
        return false;
    }
    pts *= 2;
    // A zero or unchanged PTS means that no new picture has been displayed, and the timer waits
    // for one.
    if (pts == 0 || pts == dc->previous_displayed_pts) return true;
    dc->previous_displayed_pts = pts;
    // At 90 ticks per millisecond, a displayed PTS of 45000 doubles to 90000; with first_pts at
    // 45000 the timer is set to 500 ms. A picture from before the base would give a negative time,
    // which is raised to 0.
    RMint64 ms = (static_cast<RMint64>(pts) - dc->first_pts) / 90;
    st = rmlibplay_set_playback_timer(h, static_cast<RMuint64>(std::max<RMint64>(ms, 0)));
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "rmlibplay_stc_set_time\n");
        return false;
    }
    rmlibplay_textsubtitles_flush(h);
    // Cleared only once the timer is set, so each request is answered once.
    dc->resync_timer = 0;
    return true;
}

}  // namespace

// Needs a buffer with size_to_send set. False ends the loop; a full FIFO is not a failure.
bool tarvovideo_send_step(struct RMLibPlayHandle* h)
{
    demux_context* dc = tarvo_demux_context(h);
    tarvovideo_context* t = tarvo_context(h);
    RMstatus st = RM_OK;
    if (h->profile.notify_send_data != nullptr) {
        // The counter is passed before this buffer is added, so it gives the position of the
        // buffer's first byte: after two buffers of 32768 bytes the third is announced at 65536.
        RMLibPlaySendDataInfo info = {0, t->file_byte_counter, dc->size_to_send};
        st = h->profile.notify_send_data(h->callback_context, &info);
    }
    // The hook's status is handled like the send's own: RM_PENDING from it postpones the buffer,
    // and another error ends the loop.
    if (st == RM_OK) st = RUASendData(h->pRUA, demux_module(h), h->pDMA, dc->buf, dc->size_to_send, nullptr, 0);
    if (st == RM_OK) {
        t->file_byte_counter += dc->size_to_send;
        RUAReleaseBuffer(h->pDMA, dc->buf);
        // A zero size_to_send is what lets the next pass take in new data.
        dc->size_to_send = 0;
        dc->buf = nullptr;
        h->waitForFIFOReadyMask &= ~kFifoReadyBit;
        // A file leaves the buffering stage once the decoders hold data.
        return !tarvovideo_file_input(h) || leave_buffering_stage(h, 0) == RM_OK;
    }
    if (st == RM_PENDING) {
        if (leave_buffering_stage(h, 0) != RM_OK) return false;
        // The buffer and its size are kept, so the next pass skips the input and sends the same
        // buffer again.
        h->waitForFIFOReadyMask |= kFifoReadyBit;
        return true;
    }
    RMNOTIFY(nullptr, st, "RUASendData failed: send_buffer = 0x%lx send_length=%d\n",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(dc->buf)), static_cast<int>(dc->size_to_send));
    return false;
}

// One turn is enough in normal play. The loop repeats while the disk sleeps or the end of the
// stream is awaited, so events and commands are still served although no data is read. False ends
// the run.
bool tarvovideo_supervision_pass(struct RMLibPlayHandle* h)
{
    demux_context* dc = tarvo_demux_context(h);
    for (;;) {
        RMstatus st;
        if (h->playback_options.stc_compensation) {
            st = DCCVCXOStcCompRun(rmlibplay_stc_of(h));
            if (st != RM_OK) {
                RMNOTIFY(nullptr, st, "ERR : DCCVCXOStcCompRun\n");
                return false;
            }
        }
        if (dc->bufferize) {
            RMbool leave = 0;
            st = rmlibplay_internal_check_buffering_state(h, dc->size_to_send, &leave);
            if (st != RM_OK) {
                RMNOTIFY(nullptr, st, "rmlibplay_internal_check_buffering_state\n");
                return false;
            }
            if (leave && leave_buffering_stage(h, 1) != RM_OK) return false;
        }
        rmlibplay_periodic_task(h);
        track_pts(h);
        // The arrival time seen now is compared with the one seen by the last pass, so a gap is
        // noticed when data comes back and not during the silence. In whole seconds, 100 to 115 is
        // tolerated and 100 to 116 recovers. File input leaves newTimeVal alone and does not
        // trigger this.
        if (newTimeVal >= curTimeVal && newTimeVal - curTimeVal > kDataGapSeconds) {
            printf("recover audio\n");
            RecoverRmPendStatus(h);
        }
        curTimeVal = newTimeVal;
        if (dc->resync_timer && !resync_timer(h)) return false;
        st = insert_and_process_events(h);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "insert_and_process_events\n");
            return false;
        }
        if (process_key(h, nullptr, 0, 0) == RMProcess_key_goto_cleanup) return false;
        if (tarvovideo_disk_control(h)) continue;
        if (!dc->wait_for_eos) return true;
        // The decoders have not all reported the end. The next turn waits for events again.
        if (h->waitForEOSMask != 0) continue;
        if (h->profile.notify_playback_eos != nullptr) h->profile.notify_playback_eos(h->callback_context);
        dc->end_of_file = 1;
        // Cleared before the stop command so that the end is handled once. With end_of_file set,
        // tarvovideo_file_read reads nothing more.
        dc->wait_for_eos = 0;
        // The time is taken before the stop, and the flag keeps tarvovideo_cleanup from asking
        // again.
        RMuint64 played = 0;
        RMLibPlayGetPlaybackTime(h, &played);
        dc->played_time_taken = 1;
        RMFPPlaybackCommand stop = {};
        stop.command = RMFP_Playback_command_Stop;
        if (process_key(h, &stop, 0, 0) != RMProcess_key_goto_none) {
            RMNOTIFY(nullptr, RM_ERROR, "Failed to process EOS stop command\n");
            return false;
        }
        return true;
    }
}

// Needed before each run because the globals outlive a playback. Equal times make the first gap 0,
// where an old value could look like a long loss of data.
void tarvovideo_loop_start()
{
    isFirstPlay = 1;
    curTimeVal = now_seconds();
    newTimeVal = curTimeVal;
}

// The result steers receive_phase: 0 goes on receiving, 1 ends the phase, and -1 ends the loop.
int tarvovideo_take_datagram(struct RMLibPlayHandle* pHandle, RMuint8* pData, RMint32 length)
{
    demux_context* dc = tarvo_demux_context(pHandle);
    tarvovideo_context* t = tarvo_context(pHandle);
    // The fill rule at the end of this function counts on no datagram being longer than this.
    if (length > TARVO_DGRAM_MAX) {
        PrintErrorLine("video datagram of over %d bytes dropped\n", static_cast<int>(TARVO_DGRAM_MAX));
        return 0;
    }
    // A failed receive with a negative length ends up here too.
    if (length < FRAME_HEADER_LEN) {
        RMNOTIFY(nullptr, RM_ERROR, "Error reading from multicast\n");
        return 1;
    }
    int headerLen = 0;
    int r = TarvoVideoPreProcCallBack(pData, length, &headerLen);
    if (r < 0) return 0;
    bool data = is_data_datagram(pData);
    // A result of 1 once data has played means a changed stream. The restart drops this datagram
    // along with the old buffer.
    if (r == 1 && !isFirstPlay) {
        restart_stream(pHandle);
        return 1;
    }
    if (r == 1) {
        if (!data) return 0;  // a description never goes to the demultiplexer
    } else {
        // Only stream data moves the time, so descriptions alone do not hide a data gap.
        newTimeVal = now_seconds();
        isFirstPlay = 0;
    }
    // A buffer is taken only for a payload that will be stored. When the pool has none, the
    // datagram is lost rather than held.
    if (dc->buf == nullptr) {
        int got = take_dma_buffer(pHandle);
        if (got <= 0) return got;
    }
    RMint32 payload = length - headerLen;
    // The header length comes from the pre-processing, so it is checked before the copy: the
    // source must not start before the datagram or past its end, and the payload must fit in the
    // room left.
    if (headerLen < 0 || payload < 0 || payload > t->multicast_bytes_left) {
        RMNOTIFY(nullptr, RM_ERROR, "Error reading from multicast\n");
        return 1;
    }
    memcpy(dc->buf + t->multicast_read_count, pData + headerLen, static_cast<size_t>(payload));
    pHandle->statistics.data_read += static_cast<RMuint64>(payload);
    t->multicast_read_count += static_cast<RMuint64>(payload);
    t->multicast_bytes_left -= payload;
    // The buffer is closed as soon as a datagram of the largest size might not fit. With a limit
    // of 1500 bytes, a 32768-byte buffer would close once 31268 bytes are filled, so no datagram
    // is split across buffers.
    if (t->multicast_bytes_left <= TARVO_DGRAM_MAX) {
        close_filled_buffer(pHandle);
        return 1;
    }
    return 0;
}

// One turn takes in data, sends it and supervises, in that order. False from a step ends the run.
bool tarvovideo_loop_pass(struct RMLibPlayHandle* pHandle)
{
    demux_context* dc = tarvo_demux_context(pHandle);
    // Metadata is announced once, after the buffering stage is over.
    if (!dc->bufferize && !dc->metadata_notified) {
        notify_metadata(pHandle);
        dc->metadata_notified = 1;
    }
    // A buffer that the FIFO refused still has its size set, and no input is taken until it is
    // gone. Otherwise new data would overwrite it.
    if (dc->size_to_send == 0) {
        if (multicast_input(pHandle) && !receive_phase(pHandle)) return false;
        if (tarvovideo_file_input(pHandle) && !tarvovideo_file_read(pHandle)) return false;
    }
    if (dc->size_to_send != 0 && !tarvovideo_send_step(pHandle)) return false;
    if (!tarvovideo_supervision_pass(pHandle)) return false;
    // An error, or an action that ended the run (an aborted buffering).
    tarvovideo_context* t = tarvo_context(pHandle);
    return t->quit_with_error == 0 && t->ProcessActionGoto != RMProcess_key_goto_cleanup;
}

RMstatus tarvovideo_run_loop(struct RMLibPlayHandle* pHandle)
{
    RMThreadSchedule saved = {};
    // Real-time priority is a help and not a requirement: a refusal is logged and the loop runs
    // all the same.
    if (RMEnterRealtimeSchedule(kLoopRealtimePriority, &saved) != RM_OK) {
        PrintErrorLine("video loop at the default priority: real-time refused (%s)\n", strerror(errno));
    }
    while (tarvovideo_loop_pass(pHandle)) {
    }
    RMRestoreSchedule(&saved);
    // The status is RM_OK however the loop ended; an error during the run shows in
    // quit_with_error.
    return RM_OK;
}

// An index of -1, with no group chosen yet, is refused. basic_action_switch_multicast picks one
// before it calls this.
RMstatus open_multicast(struct RMLibPlayHandle* pHandle)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    RMint32 i = t->multicast_index;
    if (i < 0 || i >= RMFP_MAX_MULTICAST) return RM_ERROR;
    t->multicast_socket = RMSocketOpenDgram(0, pHandle->demux_options.multicast_port[i]);
    if (t->multicast_socket != RM_INVALID_SOCKET) {
        RMint32 got = RMSocketSetReceiveBuffer(t->multicast_socket, kReceiveBufferBytes);
        // A smaller buffer than asked for is logged and accepted, as it only shortens the hold-up
        // the loop can ride out.
        if (got < kReceiveBufferBytes) {
            PrintErrorLine("video receive buffer of %d bytes, not %d (the system's limit)\n", static_cast<int>(got),
                           kReceiveBufferBytes);
        }
    }
    return RMSocketJoinMulticastSession(t->multicast_socket, pHandle->demux_options.multicast_address[i], 0);
}

// Can be called again after closing, since the socket is marked invalid at the end.
void close_multicast(struct RMLibPlayHandle* pHandle)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    if (t->multicast_socket == RM_INVALID_SOCKET) return;
    struct ip_mreq mreq = {};
    RMint32 i = t->multicast_index;
    // The checks run left to right, so the address is read only with a valid index and the group
    // left only with a parsed address. A failure is printed and the socket is still closed, which
    // ends its membership anyway.
    if (i < 0 || i >= RMFP_MAX_MULTICAST ||
        inet_pton(AF_INET, pHandle->demux_options.multicast_address[i], &mreq.imr_multiaddr) != 1 ||
        setsockopt(t->multicast_socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
        printf("IP_DROP_MEMBERSHIP in close_multicast fail!\n");
    }
    RMSocketClose(t->multicast_socket);
    t->multicast_socket = RM_INVALID_SOCKET;
}

// Moves to the next group in turn: stop, close, open, then restart the demultiplexer. A failed
// step returns at once and leaves the later ones undone.
RMstatus basic_action_switch_multicast(struct RMLibPlayHandle* pHandle)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    RMuint32 count = std::min<RMuint32>(pHandle->demux_options.multicast_count, RMFP_MAX_MULTICAST);
    // A single group that is already selected has nothing to switch to, so only the fill state is
    // reset. With an index of -1 even a single group has to be opened.
    if (count != 0 && !(count == 1 && t->multicast_index != -1)) {
        RMstatus st = Stop(pHandle, 15, DCCStopMode_LastFrame, 1, 1);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Stop\n");
            RMNOTIFY(nullptr, st, "set_next_multicast\n");
            return st;
        }
        close_multicast(pHandle);
        // The first call turns -1 into 0. With three groups, index 2 becomes 3 % 3 = 0.
        t->multicast_index = static_cast<RMint32>((static_cast<RMuint32>(t->multicast_index + 1)) % count);
        st = open_multicast(pHandle);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "open_multicast\n");
            RMNOTIFY(nullptr, st, "set_next_multicast\n");
            return st;
        }
        // The PAT of the old group must not be applied to the new one, so it is cleared before the
        // section filter is updated.
        memset(&t->pat_info, 0, sizeof t->pat_info);
        st = update_section_filter_version(pHandle, RMlibplay_section_type_pat, 1, 0);
        if (st != RM_OK) RMNOTIFY(nullptr, st, "update_section_filter_version\n");
        st = Play(pHandle, RMLibPlay_device_demux, 0);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Play\n");
            RMNOTIFY(nullptr, st, "set_next_multicast\n");
            return st;
        }
    }
    reset_fill(pHandle);
    return RM_OK;
}

RMstatus insert_and_process_events(struct RMLibPlayHandle* pHandle)
{
    demux_context* dc = tarvo_demux_context(pHandle);
    tarvovideo_context* t = tarvo_context(pHandle);
    RMuint32 demux = demux_module(pHandle);
    // The data-ready event must stay in slot 0, because the pending-data step below passes
    // events[0]. The two empty slots hold the optional picture and FIFO events, so count reaches 5
    // at most.
    RUAEvent events[5] = {{demux, RMDemuxTaskEvent_OutputDataReady}, {demux, 0x200}, {demux, 0x10}, {0, 0}, {0, 0}};
    RMuint32 count = 3;
    const RUAEvent* picture = new_picture_event(pHandle);
    if (t->wait_new_picture && picture != nullptr) events[count++] = *picture;
    if ((pHandle->waitForFIFOReadyMask & kFifoReadyBit) != 0) events[count++] = {demux, RUAEVENT_XFER_FIFO_READY};
    // The library keeps what is inserted: this pass's events replace the last.
    rmlibplay_clear_all_internal_events(pHandle);
    RMstatus st = rmlibplay_insert_internal_events(pHandle, events, count);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "rmlibplay_insert_internal_events\n");
        return st;
    }
    // Multicast input: the socket wait paces the loop. A buffer held back by a
    // full FIFO waits for the FIFO as file input does, so that the loop, at
    // real-time priority, never spins while the demultiplexer drains.
    if (multicast_input(pHandle)) {
        dc->current_timeout = (pHandle->waitForFIFOReadyMask & kFifoReadyBit) != 0 ? kFifoWaitUs : 0;
    } else {
        dc->current_timeout = tarvovideo_file_timeout(pHandle);
    }
    // The last receive left data behind, which may not raise the event again, so it is fetched
    // without waiting.
    if (t->pending_data_from_demux_output) {
        st = process_demux_events(pHandle, &events[0]);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "process_demux_events\n");
            return st;
        }
    }
    // Half of the timeout is waited here and the rest stays in current_timeout: 110000 us gives a
    // wait of 55000 us.
    RMuint32 wait = dc->current_timeout / 2;
    dc->current_timeout -= wait;
    // Every event that is set, the first waited for: a stream that keeps the
    // data-ready event set starves none of the others.
    for (RMuint32 n = 0; n < count; ++n) {
        // Starts out of range, so a check that reports success without setting an index also ends
        // the loop.
        RMuint32 index = count;
        if (rmlibplay_check_for_events(pHandle, n == 0 ? wait : 0, &index) != RM_OK || index >= count) break;
        // Reset before the processing, so that data arriving meanwhile sets the event again and is
        // not lost.
        RUAResetEvent(pHandle->pRUA, &events[index]);
        st = process_demux_events(pHandle, &events[index]);
        // RM_PENDING means that the event was not recognised, which does not stop the others.
        if (st != RM_OK && st != RM_PENDING) return st;
    }
    return RM_OK;
}

RMstatus process_demux_events(struct RMLibPlayHandle* pHandle, const struct RUAEvent* pEvent)
{
    if (pEvent == nullptr) return RM_PENDING;
    tarvovideo_context* t = tarvo_context(pHandle);
    const RUAEvent* picture = new_picture_event(pHandle);
    if (picture != nullptr && pEvent->ModuleID == picture->ModuleID && pEvent->Mask == picture->Mask) {
        // The first picture after buffering releases the deferred commands.
        if (t->wait_new_picture && !tarvo_demux_context(pHandle)->bufferize) {
            t->wait_new_picture = 0;
            pHandle->deferredCommandsMask = 0;
        }
        return RM_OK;
    }
    if (pEvent->ModuleID != demux_module(pHandle)) return RM_PENDING;
    switch (pEvent->Mask) {
    case RMDemuxTaskEvent_OutputDataReady: {
        RMstatus st = DCCReceiveDataFromDemuxOutput(demux_task(pHandle));
        if (st == RM_OK || st == RM_PENDING) {
            // RM_PENDING says that the output holds more data. The flag makes the next event pass
            // fetch it first.
            t->pending_data_from_demux_output = st == RM_PENDING;
            return RM_OK;
        }
        RMNOTIFY(nullptr, st, "RMLibPlayReceiveDataFromDemuxOutput\n");
        return st;
    }
    // These events only end the wait early; there is nothing to do for them.
    case 0x200:
    case 0x10:
        return RM_OK;
    default:
        return RM_PENDING;
    }
}

// Undoes a run whatever its outcome. Events and the socket go first, then playback stops, and the
// resources are closed before the workspaces are freed.
RMstatus tarvovideo_cleanup(struct RMLibPlayHandle* pHandle, RMstatus status)
{
    demux_context* dc = tarvo_demux_context(pHandle);
    tarvovideo_context* t = tarvo_context(pHandle);
    if (pHandle->playback_options.stc_compensation) DCCVCXOStcCompStop(rmlibplay_stc_of(pHandle));
    rmlibplay_clear_all_internal_events(pHandle);
    if (multicast_input(pHandle)) close_multicast(pHandle);
    RMMicroSecondSleep(400000);
    rmlibplay_stop_all(pHandle);
    if (!dc->played_time_taken) {
        RMuint64 played = 0;
        RMLibPlayGetPlaybackTime(pHandle, &played);
    }
    if (status != RM_OK) RMNOTIFY(nullptr, status, "quitting due to error...\n");
    RMstatus st = close_resources(pHandle);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "Error closing resources\n");
        // A failed close replaces the status passed in, even when that was already an error.
        status = st;
    }
    // Each pointer is cleared after the free, so a second clean-up frees nothing twice.
    for (auto*& m : t->metaData) {
        free(m);
        m = nullptr;
    }
    tarvovideo_free_workspaces(pHandle);
    return status;
}
