// Pre-processing of broadcast datagrams: header checks, gain reports, relay
// and, for audio, the decoder and the PCM of each frame.
#include "app/multi_media_app/brd_preproc.h"

#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/store/brd_session_info.h"
#include "app/cnt_ctrl_app/store/report_types.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "app/multi_media_app/brd_receiver.h"
#include "app/multi_media_app/media_hooks.h"
#include "app/multi_media_app/tarvoaudio_celt.h"
#include "lib/sys_services/sys_services.h"

frame_decoder_t decoder;
uint32_t VideoBitRate = 0;

namespace {

// Entry 0 is 0, the same value BrdSampleRateHz gives for an index past the end, so callers need
// one test for "no usable rate". Index 6 gives 48000.
constexpr int kRateTable[] = {0, 8000, 16000, 22050, 32000, 44100, 48000};
constexpr uint8_t kRateMarker = 0xA5;
// Position of the four bytes that ReadFrameHeader reads into reserved; the two offsets must stay
// equal, or relay_rule would clear the wrong bytes.
constexpr int kRelayFlagOffset = 12;

// Builds the value from single bytes, so neither the alignment of p nor the byte order of the host
// matters: bytes 34 12 (hex) give 0x1234.
uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift; a plain p[3] << 24 would be done in int and could reach
// the sign bit.
uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Clears the relay request in the caller's buffer and re-sends the datagram
// once to the session's own group.
void relay_rule(uint8_t* buf, int len, const frame_header_t& hdr, const std::atomic<int>& sock, const sockaddr_in& addr)
{
    if (hdr.reserved != BRD_RELAY_REQUEST) return;
    // The request is cleared before sending, so a receiver applying this same rule does not relay
    // the copy again. It is cleared even when no forward socket is open.
    memset(buf + kRelayFlagOffset, 0, 4);
    const int fd = sock.load(std::memory_order_acquire);
    // Relaying is best effort: MSG_DONTWAIT drops the copy rather than stall the player's
    // callback, and the result is ignored.
    if (fd < 0) return;
    (void)sendto(fd, buf, static_cast<size_t>(len), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&addr),
                 sizeof addr);
}

// Posts a gain only when it differs from the last one, held in decoder.gain. The receiver task
// presets that value for each cycle: 0 for video, which it has posted itself, and BRD_GAIN_UNSET
// for audio, so that even a first gain of 0 is reported.
void gain_rule(const frame_header_t& hdr)
{
    if (hdr.gain == decoder.gain) return;
    int8_t gain = hdr.gain;
    // The signed gain travels as its byte pattern: -3 is posted as 253.
    PostSvcRecord(eMSG_SRC_TYPE_BRD, eSVC_MSG_TYPE_ADJUST_BRD_GAIN, tSvcByteMsg{static_cast<uint8_t>(gain)});
    decoder.gain = gain;
}

bool decoder_ready_for(const frame_header_t& hdr)
{
    if (hdr.frame_size != decoder.frame_size || hdr.sample_rate != decoder.sample_rate) return false;
    if (hdr.coding != decoder.codec || decoder.snd_fd != 1) return false;
    // A failed creation can leave the new codec stored while snd_fd is still 1 from an earlier
    // decoder. The pointer test then makes the next datagram try again.
    return decoder.codec != BRD_CODING_CELT || decoder.dec != nullptr;
}

// Keeps or makes the decoder for the frame format of an audio data header.
bool decoder_check(const frame_header_t& hdr)
{
    if (decoder_ready_for(hdr)) return true;
    decoder.codec = hdr.coding;
    // Allows 256, 512 or 1024 samples per channel. At 10 a stereo 16-bit frame takes 4 << 10 =
    // 4096 bytes, exactly BRD_PCM_BUF_LEN; a larger size would overrun the caller's buffer.
    if (hdr.frame_size < 8 || hdr.frame_size > 10 || BrdSampleRateHz(hdr.sample_rate) == 0) return false;
    // The old objects go first, because the assignments below overwrite their pointers.
    BrdDecoderRelease();
    // Raw PCM needs no codec objects: mode and dec stay null and only the format is recorded
    // below.
    if (hdr.coding == BRD_CODING_CELT) {
        decoder.mode = celt_mode_create(BrdSampleRateHz(hdr.sample_rate), 1 << hdr.frame_size, nullptr);
        if (decoder.mode == nullptr) {
            PrintErrorLine("failed to create a celt mode\n");
            BrdDecoderRelease();
            return false;
        }
        int err = 0;
        decoder.dec = celt_decoder_create(decoder.mode, 2, &err);
        if (err != 0 || decoder.dec == nullptr) {
            PrintErrorLine("Failed to create the decoder: %s\n", celt_strerror(err));
            // Also frees the mode, which was created successfully above.
            BrdDecoderRelease();
            return false;
        }
    }
    // Set only after everything succeeded. conceal relies on it: until the first decoder of an
    // audio cycle exists, a lost frame yields nothing.
    decoder.snd_fd = 1;
    decoder.frame_size = hdr.frame_size;
    decoder.sample_rate = hdr.sample_rate;
    decoder.channels = 2;
    decoder.insert_count = 0;
    decoder.fc = FC_NORMAL;
    decoder.cmpr_len = 0;
    return true;
}

// Returns the PCM length in bytes, two channels of two bytes per sample: frame size 9 is 512
// samples, so 2048. A decoding error gives 0, which the length test at the end of the audio
// callback turns into -1.
int celt_frame(const uint8_t* data, int len, uint8_t* pcm)
{
    const int samples = 1 << decoder.frame_size;
    return celt_decode(decoder.dec, data, len, reinterpret_cast<int16_t*>(pcm), samples) == 0 ? 4 * samples : 0;
}

// PCM of a lost frame: CELT's concealment, else silence.
int conceal(uint8_t* pcm)
{
    // Without a decoder no frame size is known, so the length of the gap cannot be told.
    if (decoder.snd_fd != 1) return -1;
    // A null packet of length 0 asks CELT to extrapolate from its decoder state, so the same
    // decoder must have been used for the preceding frames.
    if (decoder.codec == BRD_CODING_CELT && decoder.dec != nullptr) return celt_frame(nullptr, 0, pcm);
    const int len = 4 << decoder.frame_size;
    memset(pcm, 0, static_cast<size_t>(len));
    return len;
}

void print_name(const char* what, const char* name)
{
    printf("brd %s:%s, strlen:%d\n", what, name, static_cast<int>(strlen(name)));
}

// GB2312 of a NUL-padded 126-byte UTF-8 field, NUL-terminated in 128 bytes.
void name_to_gb(const uint8_t* field, char (&out)[128])
{
    // Clearing the whole array keeps the last two bytes NUL, since the conversion is given only
    // 126, and lets ProcessStreamDescrInfoLen compare complete arrays without stale bytes after
    // the text.
    memset(out, 0, sizeof out);
    utf2gb(reinterpret_cast<const char*>(field), 126, out, 126);
}

uint8_t name_len(const char* name)
{
    return static_cast<uint8_t>(strnlen(name, 127));
}

}  // namespace

void ReadFrameHeader(const uint8_t* buf, frame_header_t* hdr)
{
    hdr->flag = buf[0];
    hdr->frame_size = buf[1];
    hdr->sample_rate = buf[2];
    hdr->channels = buf[3];
    hdr->coding = buf[4];
    // Reinterprets the byte as signed: 0xC0 becomes -64.
    hdr->gain = static_cast<int8_t>(buf[5]);
    hdr->dat_len = le16(buf + 6);
    hdr->sequence = le32(buf + 8);
    hdr->reserved = le32(buf + 12);
}

// The decoder goes before the mode it was created from. Nulling the pointers makes a repeated call
// do nothing. snd_fd and the format fields keep their values.
void BrdDecoderRelease()
{
    if (decoder.dec != nullptr) {
        celt_decoder_destroy(decoder.dec);
        decoder.dec = nullptr;
    }
    if (decoder.mode != nullptr) {
        celt_mode_destroy(decoder.mode);
        decoder.mode = nullptr;
    }
}

int BrdSampleRateHz(uint8_t index)
{
    return index < sizeof kRateTable / sizeof kRateTable[0] ? kRateTable[index] : 0;
}

int TarvoVideoPreProcCallBack(uint8_t* revbuf, int revlen, int* pheaderLen)
{
    if (revbuf == nullptr || pheaderLen == nullptr) return -1;
    *pheaderLen = FRAME_HEADER_LEN;
    if (revlen < FRAME_HEADER_LEN || revlen > BRD_VIDEO_DGRAM_MAX) return -1;
    frame_header_t hdr;
    ReadFrameHeader(revbuf, &hdr);
    // Descriptions are recognised before the sequence test, so they need not carry the data
    // sequence number.
    if (hdr.flag == BRD_FLAG_STREAM_DESCR) {
        const int rc = ProcessStreamDescrInfoLen(revbuf + FRAME_HEADER_LEN, revlen - FRAME_HEADER_LEN);
        relay_rule(revbuf, revlen, hdr, video_fwd_socket, video_fwd_addr);
        // Only an announced restart is passed on. A description processed normally also gives -1,
        // since it holds no video data to play.
        return rc == 1 ? 1 : -1;
    }
    if (hdr.sequence != BRD_VIDEO_DATA_SEQUENCE) return -1;
    int result = 0;
    // The coding byte counts as a bit-rate code only when all three marker bytes are present. With
    // VideoBitRate at 0, code 4 returns 1 for a restart; the next datagram with code 4 returns 0.
    if (revbuf[1] == kRateMarker && revbuf[2] == kRateMarker && revbuf[3] == kRateMarker &&
        hdr.coding != VideoBitRate) {
        printf("change video rate:%x\n", hdr.coding);
        VideoBitRate = hdr.coding;
        result = 1;
    }
    gain_rule(hdr);
    relay_rule(revbuf, revlen, hdr, video_fwd_socket, video_fwd_addr);
    return result;
}

int TarvoAudioPreProcCallBack(uint8_t* revbuf, int revlen, int* pSimpRate, uint8_t* pPcmData, int sock, int* frameSize)
{
    (void)sock;
    if (pSimpRate == nullptr || pPcmData == nullptr || frameSize == nullptr) return -1;
    int len = 0;
    // A null buffer stands for a lost frame. This path leaves *pSimpRate as it was, but still sets
    // *frameSize.
    if (revbuf == nullptr) {
        len = conceal(pPcmData);
        if (len < 0) return -1;
    } else {
        if (revlen > BRD_AUDIO_DGRAM_MAX) return -1;
        if (revlen < FRAME_HEADER_LEN) {
            printf("len:%d is invalid, data_len:%d\n", revlen, 0);
            return -1;
        }
        frame_header_t hdr;
        ReadFrameHeader(revbuf, &hdr);
        if (hdr.flag != BRD_FLAG_AUDIO_DATA && hdr.flag != BRD_FLAG_STREAM_DESCR) return -1;
        // The stated length must match exactly: dat_len 100 needs a datagram of 116 bytes. The
        // payload accesses below depend on this.
        if (revlen != hdr.dat_len + FRAME_HEADER_LEN) {
            printf("len:%d is invalid, data_len:%d\n", revlen, hdr.dat_len);
            return -1;
        }
        const bool data = hdr.flag == BRD_FLAG_AUDIO_DATA;
        if (data) {
            if (hdr.channels != 2 || (hdr.coding != BRD_CODING_CELT && hdr.coding != BRD_CODING_PCM)) return -1;
            // Only audio data with an accepted header restarts the countdown; descriptions do not.
            up::brd::ResetAudSwitchTimeCnt();
            if (!decoder_check(hdr)) return -1;
        } else {
            (void)ProcessStreamDescrInfoLen(revbuf + FRAME_HEADER_LEN, hdr.dat_len);
        }
        *pSimpRate = BrdSampleRateHz(data ? hdr.sample_rate : decoder.sample_rate);
        // Relaying comes after the decoder check, so data in an unusable format is not passed on,
        // but before decoding, so a damaged payload still is.
        relay_rule(revbuf, revlen, hdr, fwd_socket, fwd_addr);
        // A description ends here with -1 because it produces no PCM; its own result is not used
        // in the audio path.
        if (!data) return -1;
        gain_rule(hdr);
        if (decoder.codec == BRD_CODING_CELT) {
            len = celt_frame(revbuf + FRAME_HEADER_LEN, revlen - FRAME_HEADER_LEN, pPcmData);
        } else {
            // The length checks above bound this copy: dat_len is at most 4096 - 16 = 4080, within
            // the PCM buffer.
            memcpy(pPcmData, revbuf + FRAME_HEADER_LEN, hdr.dat_len);
            len = hdr.dat_len;
        }
    }
    *frameSize = decoder.frame_size;
    // Both codings must yield exactly one whole frame. At frame size 9 that is 2048 bytes, so raw
    // PCM of 2000 bytes is rejected.
    return len == (4 << decoder.frame_size) ? len : -1;
}

int ProcessStreamDescrInfoLen(const uint8_t* bufferP, int payloadLen)
{
    if (bufferP == nullptr) return -1;
    // The description is read at fixed offsets; bytes past the datagram read as zero.
    constexpr int kDescrLen = 266;
    uint8_t p[kDescrLen] = {};
    // An empty or negative length copies nothing; the type then reads as 0 and is refused below.
    if (payloadLen > 0) memcpy(p, bufferP, static_cast<size_t>(payloadLen < kDescrLen ? payloadLen : kDescrLen));

    // Unlike the frame header, the description is big-endian: bytes 00 01 are type 1.
    if (static_cast<int16_t>((p[2] << 8) | p[3]) != 1) {
        printf("info type is invalid\n");
        return -1;
    }
    const uint16_t sessId = static_cast<uint16_t>((p[4] << 8) | p[5]);
    const uint16_t fileIdx = static_cast<uint16_t>((p[6] << 8) | p[7]);
    stream_descr_info_t info;
    CopyBrdSessionInfo(&info);
    // File index 0xFFFF announces a restart. It returns before anything is stored, so the known
    // names stay and a repeated announcement gives 1 again.
    if (fileIdx != info.fileIdx && fileIdx == 0xFFFF) return 1;

    const uint8_t* sessField = p + 12;
    const uint8_t* fileField = p + 140;
    // A changed session id replaces both names and sends both lines. run_session stores id 0, so
    // the first description with a nonzero id comes this way.
    if (sessId != info.sessId) {
        name_to_gb(sessField, info.sessName);
        name_to_gb(fileField, info.fileName);
        info.sessId = sessId;
        info.fileIdx = fileIdx;
        SetBrdSessionInfo(&info);
        print_name("sessName", info.sessName);
        print_name("fileName", info.fileName);
        up::brd::CntCtrlSendBrdSessionCmd(sessId, name_len(info.sessName), info.sessName);
        up::brd::CntCtrlSendBrdContentCmd(name_len(info.fileName), info.fileName);
    } else if (sessId != 0) {
        char sessName[128];
        name_to_gb(sessField, sessName);
        // Same session under a new name: the content line is sent again after the session line,
        // still with the stored file name. If the file index has changed too, the next block sends
        // the new one.
        if (memcmp(sessName, info.sessName, sizeof sessName) != 0) {
            memcpy(info.sessName, sessName, sizeof sessName);
            SetBrdSessionInfo(&info);
            print_name("sessName", info.sessName);
            up::brd::CntCtrlSendBrdSessionCmd(sessId, name_len(info.sessName), info.sessName);
            up::brd::CntCtrlSendBrdContentCmd(name_len(info.fileName), info.fileName);
        }
        // Within a session the file name is read again only when its index changes.
        if (fileIdx != info.fileIdx) {
            name_to_gb(fileField, info.fileName);
            info.fileIdx = fileIdx;
            SetBrdSessionInfo(&info);
            print_name("fileName", info.fileName);
            up::brd::CntCtrlSendBrdContentCmd(name_len(info.fileName), info.fileName);
        }
    }
    // Reached by every accepted description except a restart announcement, even when nothing has
    // changed.
    up::PubDeviceStateUpdateToServer(eDEV_ST_REP_TYPE_BRD_ST);
    return 0;
}

// The caller must provide 266 readable bytes: the last name field starts at 140 and is 126 long.
int ProcessStreamDescrInfo(const uint8_t* bufferP)
{
    return ProcessStreamDescrInfoLen(bufferP, 266);
}

void FlushSocket(int sock)
{
    if (sock < 0) return;
    // Small on purpose-free grounds of size: recv on a datagram socket discards what does not fit,
    // so one call removes a datagram of any length.
    uint8_t scratch[256];
    pollfd pfd = {sock, POLLIN, 0};
    while (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0) {
        // Leaving on an error avoids looping on a socket that stays readable but cannot be read.
        if (recv(sock, scratch, sizeof scratch, 0) < 0) break;
    }
}
