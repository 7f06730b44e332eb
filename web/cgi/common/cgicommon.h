// Common helpers of the CGI programs: the status reply, whole-record file
// access, the enable texts and the settings datagram sender.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/records/cgi_msg_type.h"

// An int underneath: callers may pass other codes, which answer without the
// opening text.
typedef enum : int {
    CGI_SUCCESS = 0,
    CGI_FAILED = 1,
    CGI_OPEN_FILE_FAILED = 2,
    CGI_WRITE_FILE_FAILED = 3,
    CGI_READ_FILE_FAILED = 4,
    CGI_NET_ADDR_ERROR = 5,
} cgi_result_t;

// Choice texts of the two-way radios: "disable" (0) and "enable" (1).
extern const char* const enable_strs[2];

// The text/plain header, then {"success":"true" for 0 or {"success":"false"
// for 1..5, then ,"msg":"<msg>" when msg is given (escaped), then "}". No
// line end follows.
void cgi_response_print(cgi_result_t res, const char* msg);

// Reads length bytes of a board path into buf. 0; CGI_OPEN_FILE_FAILED when
// the file cannot be opened; CGI_WRITE_FILE_FAILED when it is shorter (the
// bytes read stay in buf).
int cgi_read_file(const char* file_name, void* buf, size_t length);
// Replaces the file at a board path with length bytes (temporary file renamed
// into place). 0, or CGI_OPEN_FILE_FAILED (the file is unchanged).
int cgi_write_file(const char* file_name, const void* buf, size_t length, unsigned mode = 0644);

// Reads at most max bytes of the file at a board path into buf (zero-filled
// first); *len gets how many were read. 0; CGI_OPEN_FILE_FAILED when it cannot
// be opened; CGI_READ_FILE_FAILED on a read error.
int cgi_read_text_file(const char* file_name, char* buf, size_t max, size_t* len);

// "enable" for any non-zero value, "disable" for 0.
const char* int2enable(int enabled);

// Sends one settings datagram to 127.0.0.1:8306: the type byte, then
// data_len record bytes. Not sent when data_len exceeds
// CNT_CGI_MSG_MAX_RECORD. Failures are not reported; nothing answers.
void SendDataToCntMgmt(uint8_t cmd, const uint8_t* p_data, uint32_t data_len);

// The setting programs' last steps: writes the record to its file, sends it
// as a datagram of that type, sleeps ms and answers. A file that cannot be
// written answers its code and sends nothing. Returns the exit status (0, 1).
int cgi_save_send_answer(const char* file_name, uint8_t cmd, const void* record, uint32_t len, unsigned ms);

// Sleeps ms milliseconds after a send; CGI_TEST_SLEEP_MS in the environment
// replaces the time (tests shorten the programs' sleeps).
void cgi_sleep_ms(unsigned ms);
