// Pre-processing of broadcast datagrams, called by the playback plug-ins.
#pragma once

#include <cstdint>

// Audio datagram of at most 4096 bytes: -1 nothing to play, else the PCM
// bytes written to pPcmData (4096 bytes of room), with the stream's rate in
// Hz and frame-size code set.
int TarvoAudioPreProcCallBack(uint8_t* revbuf, int revlen, int* pSimpRate, uint8_t* pPcmData, int sock, int* frameSize);
// Discards every datagram waiting on the socket.
void FlushSocket(int sock);
