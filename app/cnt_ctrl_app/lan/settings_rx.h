// Receiver of the CGI settings datagrams on 127.0.0.1:8306: each record is
// handed to the manager, stored at once or passed on, by its type byte.
#pragma once

#include <cstdint>

#include "lib/records/cgi_msg_type.h"

// What the receiver does with one datagram.
typedef enum {
    eCGI_INFO_DROPPED = 0,  // no type byte, too short, too long, or an unknown type
    eCGI_INFO_IGNORED = 1,  // a known type that carries nothing to apply
    eCGI_INFO_POSTED = 2,   // the record went to the manager
    eCGI_INFO_STORED = 3,   // the record was stored or passed on directly
    eCGI_INFO_LOST = 4,     // the post to the manager failed
} eCgiInfoResult;

// Acts on one datagram: p_data points at the type byte, data_len is the whole
// datagram's length. Pauses (1 or 2 s) where the type asks for one.
eCgiInfoResult ProcessCgiInfo(const uint8_t* p_data, uint32_t data_len);

// The receiving task; never returns.
void* CntCgiInfoRcvTask(void* argP);
// Starts the task (part of the LAN module start). 0, or -1 after an error line.
int StartCntCgiInfoRcvTask();

// Bound UDP socket on 127.0.0.1 and the given port, or -1; a port another
// program holds ends the process.
int CreateCgiUdpSock(uint16_t port);

// Replaces the pause between posting a record and publishing the
// configuration (tests and fuzzing); nullptr restores sleep().
void settings_rx_set_pause(void (*pause)(unsigned seconds));
