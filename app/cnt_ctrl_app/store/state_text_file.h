// Text side files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

// Longest text load_cfg_from_file returns; longer files are cut (with an error line).
constexpr size_t CNT_CFG_TEXT_MAX_LEN = 4095;
// The file's text (at most CNT_CFG_TEXT_MAX_LEN bytes), or "null" when it does
// not open. *truncatedP (may be null) tells whether the file was longer.
std::string load_cfg_from_file(const char* path, bool* truncatedP = nullptr);
// Replaces the file with the text (nothing when either is null).
void save_cfg_to_file(const char* path, const char* text);
// Replaces the file with length bytes; 0, or -1.
int cnt_write_file(const char* file_name, const void* buf, size_t length);
void init_transparent_transmission_enable();
void init_rs485_serial_port_cfg();
