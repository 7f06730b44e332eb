// Network video plug-in, file input: the file read into DMA buffers, the
// event wait of a file playback and the disk control.
#include "app/multi_media_app/tarvovideo_file.h"

#include "app/multi_media_app/tarvovideo_actions.h"
#include "app/multi_media_app/tarvovideo_play.h"
#include "platform/media_sdk/audio_dcc.h"
#include "platform/media_sdk/rmlibplay_control.h"

namespace {

const RMuint32 kFifoReadyBit = 1u << 8;
const RMuint32 kResumeRetryUs = 30000;

}  // namespace

// Multicast and SPI take precedence: with either configured, an open file is ignored.
bool tarvovideo_file_input(struct RMLibPlayHandle* pHandle)
{
    return !pHandle->demux_options.spi && pHandle->demux_options.multicast_count == 0 && pHandle->file != nullptr;
}

bool tarvovideo_file_read(struct RMLibPlayHandle* pHandle)
{
    demux_context* dc = tarvo_demux_context(pHandle);
    // Returning true with size_to_send still 0 lets the loop go on to its supervision pass with
    // nothing to send.
    if (dc->end_of_file || dc->wait_for_eos || rmlibplay_is_disk_sleeping(pHandle)) return true;
    if (dc->buf == nullptr) {
        RMuint8* buffer = nullptr;
        RMstatus st = RUAGetBuffer(pHandle->pDMA, &buffer, 0);
        // With the pool empty no more can be buffered, so the buffering stage is left. The ready
        // bit then makes the event wait watch the FIFO and lengthens it by 10000 us.
        if (st == RM_PENDING) {
            if (leave_buffering_stage(pHandle, 0) != RM_OK) return false;
            pHandle->waitForFIFOReadyMask |= kFifoReadyBit;
            return true;
        }
        if (st != RM_OK || buffer == nullptr) {
            RMNOTIFY(nullptr, st, "rmlibplay_demux_common_get_next_dma_buffer_to_fill failed\n");
            return false;
        }
        dc->buf = buffer;
    }
    RMuint32 read = 0;
    // One read asks for a whole buffer: a dmapool_log2size of 15 gives 32768 bytes. Only the byte
    // count is looked at, so a short read is sent as it is and a read of nothing counts as the end
    // of the file.
    RMReadFile(pHandle->file, dc->buf, 1u << pHandle->playback_options.dmapool_log2size, &read);
    if (read > 0) {
        dc->size_to_send = read;
        pHandle->statistics.data_read += read;
        return true;
    }
    // The end of the file: the decoders play out what they hold.
    RUAReleaseBuffer(pHandle->pDMA, dc->buf);
    dc->buf = nullptr;
    dc->end_of_file = 1;
    // Keeps the supervision pass repeating until waitForEOSMask is zero.
    dc->wait_for_eos = 1;
    return leave_buffering_stage(pHandle, 0) == RM_OK;
}

// The reasons to wait add up. At the end of a file, wait_for_eos and end_of_file give 10000 +
// 100000 = 110000 us, of which the event wait uses half. Index creation overrides them all with 0.
RMuint32 tarvovideo_file_timeout(struct RMLibPlayHandle* pHandle)
{
    demux_context* dc = tarvo_demux_context(pHandle);
    tarvovideo_context* t = tarvo_context(pHandle);
    if (dc->create_index2create) return 0;
    RMuint32 us = 0;
    if (dc->wait_for_eos) us += 10000;
    if (dc->add_wait_disk_is_sleeping) us += 10000;
    if ((pHandle->waitForFIFOReadyMask & kFifoReadyBit) != 0) us += 10000;
    if (pHandle->demux_options.spi) us += 10000;
    if (!rmlibplay_stc_is_playing(pHandle) && !dc->bufferize && t->pmt_received &&
        pHandle->accurate_seek_state != RMLibPlayAccurateSeek_state_wait_for_new_picture) {
        us += 100000;
    }
    if (dc->end_of_file) us += 100000;
    if (t->pending_data_from_demux_output) us += 300000;
    return us;
}

bool tarvovideo_disk_control(struct RMLibPlayHandle* pHandle)
{
    demux_context* dc = tarvo_demux_context(pHandle);
    if (!pHandle->playback_options.enable_disk_control || !tarvovideo_file_input(pHandle)) return false;
    bool stopped = pHandle->PlaybackStatus.state == RMFP_Playback_state_Stopped;
    if (stopped) rmlibplay_sleep_disk_if_running(pHandle);
    if (!rmlibplay_is_disk_sleeping(pHandle)) {
        dc->add_wait_disk_is_sleeping = 0;
        return false;
    }
    // Bytes still held in the pool: 64 buffers with 60 free and a log2 size of 15 give 4 << 15 =
    // 131072. The cast comes before the shift so that a large pool is counted in 64 bits.
    RMuint64 held =
        static_cast<RMuint64>(pHandle->playback_options.dmapool_count - RUAGetAvailableBufferCount(pHandle->pDMA))
        << pHandle->playback_options.dmapool_log2size;
    // A stopped playback keeps the disk asleep; it wakes once the pool has
    // drained to the low level.
    if (!stopped && !dc->wait_for_eos && held <= pHandle->playback_options.disk_ctrl_low_level) {
        if (rmlibplay_resume_disk_if_sleeping(pHandle) == RM_OK) {
            dc->add_wait_disk_is_sleeping = 0;
            return false;
        }
        // The wake-up failed. After 30 ms the disk is reported as still asleep, and the repeated
        // supervision pass tries again.
        RMMicroSecondSleep(kResumeRetryUs);
    }
    dc->add_wait_disk_is_sleeping = 1;
    return true;
}
