// Console input on standard input: keys, lines and numbers.
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/multi_media_app/player_internal.h"

// Reads keys, lines and 32-bit numbers from standard input in one of two modes chosen by
// global_use_term. When it is non-zero, input is polled for and set_echo switches the terminal's
// echo and line buffering. When it is zero, the terminal settings are left alone and a key is
// expected together with its newline. RMGetKey, RMGetKeyExtended and RMTermGetInt32 all rest on
// read_key_bytes and single_key, so a change to either affects all three.
int global_use_term = 1;

namespace {

const int kStdin = 0;

// Reads up to 3 bytes; the count, 0 at the end of input, -1 on error.
int read_key_bytes(unsigned char buf[3])
{
    for (;;) {
        ssize_t n = read(kStdin, buf, 3);
        if (n >= 0) return static_cast<int>(n);
        // A signal that interrupts read is not an input error, so the read is repeated.
        if (errno != EINTR) return -1;
    }
}

bool single_key(int n)
{
    // Outside terminal mode, typing 5 and Enter gives 2 bytes and counts as a key; a bare Enter
    // gives 1 byte and does not.
    return (global_use_term != 0 && n == 1) || (global_use_term == 0 && n == 2);
}

bool line_end(unsigned char c)
{
    // Since single_key rejects a bare newline when global_use_term is 0, '$' followed by Enter
    // ends a number there.
    return c == '\n' || (global_use_term == 0 && c == '$');
}

void set_echo(bool on)
{
    if (global_use_term == 0) return;
    struct termios t;
    if (tcgetattr(kStdin, &t) != 0) return;
    if (on) {
        t.c_lflag |= ECHO | ICANON;
    } else {
        t.c_lflag &= ~(ECHO | ICANON);
    }
    // TCSAFLUSH also discards input that was received but not yet read.
    tcsetattr(kStdin, TCSAFLUSH, &t);
}

// Waits until a byte is there (terminal mode polls every 100 ms); then reads
// one key as RMGetKey does. False at the end of input.
bool next_key(RMuint8* key)
{
    if (global_use_term != 0) {
        while (!RMKeyAvailable(100000)) {
        }
    }
    unsigned char buf[3];
    int n = read_key_bytes(buf);
    if (n <= 0) return false;
    *key = single_key(n) ? buf[0] : 0;
    return true;
}

}  // namespace

RMbool RMKeyAvailable(RMuint64 timeoutUs)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(kStdin, &set);
    struct timeval tv;
    tv.tv_sec = static_cast<time_t>(timeoutUs / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(timeoutUs % 1000000);
    // A timeout (0) and an error or signal (-1) both count as no key. End of input counts as
    // readable, which lets the waiting loops finish.
    return select(kStdin + 1, &set, nullptr, nullptr, &tv) > 0 ? 1 : 0;
}

RMuint8 RMGetKey()
{
    unsigned char buf[3];
    int n = read_key_bytes(buf);
    return single_key(n) ? buf[0] : 0;
}

RMuint8 RMGetKeyExtended(RMbool* pExtended)
{
    if (pExtended != nullptr) *pExtended = 0;
    unsigned char buf[3];
    int n = read_key_bytes(buf);
    if (single_key(n)) return buf[0];
    if (n == 3) {
        if (pExtended != nullptr) *pExtended = 1;
        // Arrow keys send three bytes, for example ESC [ A for up; the last one tells them apart,
        // so 'A' is returned with the flag set.
        return buf[2];
    }
    return 0;
}

void RMTermDisableEcho()
{
    set_echo(false);
}

void RMTermEnableEcho()
{
    set_echo(true);
}

void RMTermGetLine(char* buffer, RMuint32 length)
{
    if (buffer == nullptr || length == 0) return;
    RMTermEnableEcho();
    RMuint32 used = 0;
    buffer[0] = '\0';
    // One place is kept for the terminating zero: length 8 stores at most 7 characters, and length
    // 1 reads nothing.
    while (used + 1 < length) {
        if (global_use_term != 0) {
            while (!RMKeyAvailable(100000)) {
            }
        }
        unsigned char c;
        ssize_t n = read(kStdin, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        putchar(c);
        fflush(stdout);
        if (line_end(c)) break;
        buffer[used++] = static_cast<char>(c);
        buffer[used] = '\0';
    }
    RMTermDisableEcho();
}

RMstatus RMTermGetInt32(RMint32* pValue)
{
    if (pValue == nullptr) return RM_FATALINVALIDPOINTER;
    const int kMaxDigits = 31;
    for (;;) {
        char text[kMaxDigits + 1];
        int used = 0;
        for (;;) {
            RMuint8 key = 0;
            if (!next_key(&key)) return RM_ERROR;
            if (key == 0) continue;
            putchar(key);
            fflush(stdout);
            if (line_end(key)) break;
            if ((key >= '0' && key <= '9') || key == '-') {
                text[used++] = static_cast<char>(key);
                if (used == kMaxDigits) break;
            }
        }
        text[used] = '\0';
        // Only a whole number within 32 bits counts.
        char* end = nullptr;
        errno = 0;
        long long v = used > 0 ? strtoll(text, &end, 10) : 0;
        // For "5-3" strtoll stops at the '-', so *end is not zero; 2147483648 parses but exceeds
        // INT32_MAX. Both ask again, as does an empty entry.
        if (used > 0 && errno == 0 && end != nullptr && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX) {
            *pValue = static_cast<RMint32>(v);
            return RM_OK;
        }
        fprintf(stderr, "you must enter a number\n");
    }
}
