// Identity authentication: cards, faces and QR codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vos/vos.h"

// Face-AI task message carrying an authentication result: [type][user id].
constexpr uint16_t FACE_AI_MSG_FACE_AUTH_RESULT = 4;
constexpr uint32_t FACE_AI_AUTH_RESULT_LEN = 32;

// Longest card text a reader may post (bytes, no terminator): one less than
// the record's card field, which keeps its terminator.
constexpr uint32_t IC_CARD_TEXT_MAX = 30;
// Face-AI report kinds.
constexpr uint8_t eFACE_AI_REQ_SYS_PWR_OFF = 0;
constexpr uint8_t eFACE_AI_REQ_USER_ID_AUTH = 1;
// A user-switch report: the kind and a 31-byte user id.
constexpr uint32_t FACE_AI_USER_REPORT_LEN = 32;

// A card number from a reader (text, no terminator); true when it powered the
// room on.
eOsBool proc_ic_reader_idinfo(const uint8_t* pMsg, uint32_t dataLen);
// The card text is a number in the local card list (/opt/smp86xx/config/icdata).
// Only 1 to 10 decimal digits up to 4294967295 can match, never 0; an entry
// matches in either byte order.
eOsBool proc_srv_ic_id_local_auth(const uint8_t* pMsg, uint32_t dataLen);
// The local card check when the server did not answer in time.
void proc_ic_info_auth_after_time_out();
// The server's answers to a card and to a face-user request (the 56 record,
// 33 or 65 bytes); true when they powered the room on.
eOsBool proc_srv_ic_id_auth_result(const uint8_t* pMsg, uint32_t dataLen);
eOsBool proc_srv_user_id_auth_result(const uint8_t* pMsg, uint32_t dataLen);
// A report of the face-AI task; true when it powered the room off.
eOsBool proc_face_ai_st_report(const uint8_t* dataP, uint32_t dataLen);
// Card keep-alive of each tick; true when it powered the room off.
eOsBool proc_ic_id_keep_alive();
// Writes a card list from the LAN server (count, then the numbers, high byte
// first) to /opt/smp86xx/icdata as count and numbers, little-endian; the
// offline list is not touched. Keeps at most 15000 numbers and never more
// than the payload holds.
void proc_ic_data_from_server(const uint8_t* payload, uint32_t len);
