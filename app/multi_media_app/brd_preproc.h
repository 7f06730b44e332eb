// Broadcast datagrams: the 16-byte frame header, the stream description and
// the pre-processing callbacks that the video and audio plug-ins call with
// every datagram they receive.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/media_ctrl_info.h"

struct CELTMode;
struct CELTDecoder;

// Frame header, wire format (multi-byte fields little-endian).
constexpr int FRAME_HEADER_LEN = 16;
// Datagram sizes the plug-ins receive at most.
constexpr int BRD_VIDEO_DGRAM_MAX = 1500;
constexpr int BRD_AUDIO_DGRAM_MAX = 4096;
// PCM bytes the audio callback may write.
constexpr int BRD_PCM_BUF_LEN = 4096;

constexpr uint8_t BRD_FLAG_AUDIO_DATA = 10;
constexpr uint8_t BRD_FLAG_STREAM_DESCR = 90;
constexpr uint32_t BRD_VIDEO_DATA_SEQUENCE = 0xAEAEAEAEu;
constexpr uint32_t BRD_RELAY_REQUEST = 1;
constexpr uint8_t BRD_CODING_CELT = 1;
constexpr uint8_t BRD_CODING_PCM = 3;
// Gain held before the first audio datagram of a cycle (-64): not reported.
constexpr uint8_t BRD_GAIN_UNSET = 0xC0;

typedef struct {
    uint8_t flag;         // 10 audio data, 90 stream description
    uint8_t frame_size;   // audio: log2 samples per channel; video: marker 0xA5
    uint8_t sample_rate;  // audio: index into the rate table; video: marker 0xA5
    uint8_t channels;     // audio: 2; video: marker 0xA5
    uint8_t coding;       // audio: 1 CELT, 3 raw PCM; video: bit-rate code
    int8_t gain;
    uint16_t dat_len;
    uint32_t sequence;
    uint32_t reserved;  // 1: relay request
} frame_header_t;

// Reads the header of a datagram of at least FRAME_HEADER_LEN bytes.
void ReadFrameHeader(const uint8_t* buf, frame_header_t* hdr);

// Rate in Hz of a rate index; 0 for an index outside 1..6.
int BrdSampleRateHz(uint8_t index);

typedef enum {
    FC_NORMAL = 0,
    FC_DROP = 1,
    FC_INSERT = 2,
} FC_OPERATIONS;

// The audio decoder of the running audio cycle.
typedef struct {
    CELTDecoder* dec;
    CELTMode* mode;
    int snd_fd;  // 1 once a decoder exists; negative forces a new one
    uint8_t frame_size;
    uint8_t sample_rate;
    uint8_t channels;
    int8_t gain;  // last gain reported (also for video sessions)
    uint8_t codec;
    int insert_count;
    FC_OPERATIONS fc;
    uint8_t cmpr_pcm[4096];
    uint32_t cmpr_len;
} frame_decoder_t;

// Owned by the player task while a player runs, by the receiver task between
// cycles.
extern frame_decoder_t decoder;
// Last bit-rate code of a marked video datagram; kept across sessions.
extern uint32_t VideoBitRate;

// Video datagram (at most 1500 bytes): -1 drop, 0 data (skip *pheaderLen
// bytes), 1 the stream must be restarted.
int TarvoVideoPreProcCallBack(uint8_t* revbuf, int revlen, int* pheaderLen);

// Audio datagram (at most 4096 bytes; revbuf null asks for concealment):
// -1 nothing to play, else the PCM bytes written to pPcmData (4 << frame
// size). pPcmData must hold BRD_PCM_BUF_LEN bytes; sock is not used.
int TarvoAudioPreProcCallBack(uint8_t* revbuf, int revlen, int* pSimpRate, uint8_t* pPcmData, int sock,
                              int* frameSize);

// Stream description payload (the datagram plus 16, 266 bytes read): -1 bad
// argument or type, 1 restart announced, 0 processed.
int ProcessStreamDescrInfo(const uint8_t* bufferP);
// Same, for a payload of payloadLen bytes: missing bytes read as zero.
int ProcessStreamDescrInfoLen(const uint8_t* bufferP, int payloadLen);

// Discards every datagram waiting on the socket.
void FlushSocket(int sock);
