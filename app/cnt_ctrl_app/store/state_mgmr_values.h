// Values the manager writes and other tasks read: the QR-code text and the
// signed-in user's card number (locked, copied out), and two of its
// countdowns (atomics the manager counts down).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/vos/vos.h"

// Longest QR-code text kept (bytes, without a terminator).
constexpr size_t MGMR_QRCODE_LEN = 512;

// Keeps the first MGMR_QRCODE_LEN bytes of text (up to its first zero).
void sys_state_set_qrcode(const char* text, size_t len);
void sys_state_clear_qrcode();
// Copies the text into out, zero-terminated (at most len - 1 bytes; a buffer
// of MGMR_QRCODE_LEN + 1 takes it whole). The length copied.
size_t sys_state_get_qrcode(char* out, size_t len);

// Longest card number (bytes, without a terminator).
constexpr size_t MGMR_IC_CARD_ID_LEN = 31;

// The card number of the signed-in user (the first MGMR_IC_CARD_ID_LEN bytes
// of id, up to its first zero); an empty one: nobody is signed in.
void sys_state_set_ic_auth_card_id(const char* id, size_t len);
// Copies it into out, zero-terminated (at most len - 1 bytes); false when
// nobody is signed in.
bool sys_state_get_ic_auth_card_id(char* out, size_t len);

// Microphone-open delay after power-on (seconds left; the manager's countdown).
std::atomic<uint32_t>& sys_state_mic_open_delay_timer();
// The delay is running.
eOsBool GetMicOpenDelayFlag();

// Class-over countdown (seconds left; the manager's countdown).
std::atomic<uint8_t>& sys_state_class_over_timer();
uint8_t GetClassOverTipsTime();
