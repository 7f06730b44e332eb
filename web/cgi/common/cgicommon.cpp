/*
 * Carries the steps that settings programs share: reading and replacing files on the board,
 * passing a record on over loopback UDP, and printing the status reply. cgi_save_send_answer
 * chains them as write, send, sleep, answer, and a failed write ends the chain before anything is
 * sent. Replies go to cgiOut, header first.
 */
#include "web/cgi/common/cgicommon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "lib/records/record_file.h"
#include "platform/sys/sys.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/key_list.h"

const char* const enable_strs[2] = {"disable", "enable"};

void cgi_response_print(cgi_result_t res, const char* msg)
{
    cgiHeaderContentType("text/plain");
    if (res == CGI_SUCCESS) {
        std::fputs("{\"success\":\"true\"", cgiOut);
    } else if (res >= CGI_FAILED && res <= CGI_NET_ADDR_ERROR) {
        std::fputs("{\"success\":\"false\"", cgiOut);
    }
    if (msg != nullptr) std::fprintf(cgiOut, ",\"msg\":\"%s\"", json_escape_text(msg).c_str());
    std::fputs("}", cgiOut);
}

int cgi_read_file(const char* file_name, void* buf, size_t length)
{
    long got = record_file_read(file_name, buf, length);
    if (got < 0) return CGI_OPEN_FILE_FAILED;
    return static_cast<size_t>(got) < length ? CGI_WRITE_FILE_FAILED : CGI_SUCCESS;
}

int cgi_write_file(const char* file_name, const void* buf, size_t length, unsigned mode)
{
    return record_file_replace(file_name, buf, length, static_cast<mode_t>(mode)) == 0 ? CGI_SUCCESS
                                                                                       : CGI_OPEN_FILE_FAILED;
}

int cgi_read_text_file(const char* file_name, char* buf, size_t max, size_t* len)
{
    std::memset(buf, 0, max);
    *len = 0;
    int fd = ::open(board_path(file_name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return CGI_OPEN_FILE_FAILED;
    int rc = CGI_SUCCESS;
    while (*len < max) {
        ssize_t n = ::read(fd, buf + *len, max - *len);
        // A read interrupted by a signal is repeated at the same offset.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) rc = CGI_READ_FILE_FAILED;
        // Zero is the end of the file and leaves rc at success; after an error the bytes already
        // read stay counted in *len.
        if (n <= 0) break;
        *len += static_cast<size_t>(n);
    }
    ::close(fd);
    return rc;
}

const char* int2enable(int enabled)
{
    return enable_strs[enabled != 0 ? 1 : 0];
}

void SendDataToCntMgmt(uint8_t cmd, const uint8_t* p_data, uint32_t data_len)
{
    // Keeps the copy below inside buf, which has room for the type byte and one record of the
    // largest size.
    if (data_len > CNT_CGI_MSG_MAX_RECORD) return;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(CNT_CGI_MSG_PORT);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    uint8_t buf[1 + CNT_CGI_MSG_MAX_RECORD];
    buf[0] = cmd;
    size_t len = 1;
    // With a null p_data only the type byte goes out, even if data_len is not zero.
    if (data_len > 0 && p_data != nullptr) {
        std::memcpy(buf + 1, p_data, data_len);
        len += data_len;
    }
    // MSG_DONTWAIT keeps a full socket buffer from holding up the program's answer.
    ssize_t sent = ::sendto(fd, buf, len, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    (void)sent;
    ::close(fd);
}

int cgi_save_send_answer(const char* file_name, uint8_t cmd, const void* record, uint32_t len, unsigned ms)
{
    const int rc = cgi_write_file(file_name, record, len);
    if (rc != CGI_SUCCESS) {
        cgi_response_print(static_cast<cgi_result_t>(rc), nullptr);
        return 1;
    }
    // The file is already replaced at this point, so a receiver that rereads it on the datagram
    // finds the new record.
    SendDataToCntMgmt(cmd, static_cast<const uint8_t*>(record), len);
    if (ms > 0) cgi_sleep_ms(ms);
    cgi_response_print(CGI_SUCCESS, nullptr);
    return 0;
}

void cgi_sleep_ms(unsigned ms)
{
    const char* test = std::getenv("CGI_TEST_SLEEP_MS");
    // A text that is not a number converts to 0, which means no sleep.
    if (test != nullptr && test[0] != '\0') ms = static_cast<unsigned>(std::strtoul(test, nullptr, 10));
    // tv_nsec must stay below one second, hence the split: 1500 ms becomes 1 s and 500000000 ns.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the remaining time in ts, so the next round sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}
