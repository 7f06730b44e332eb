/*
 * Answers SSDP-style multicast searches, so that other devices on the network can find this box
 * and its address. LsspdModuleInit starts one task, which fills the reply header, lists the
 * interfaces and then repeats lssdp_task_step. A datagram passes from lssdp_socket_read through
 * lssdp_handle_datagram and the parser to lssdp_send_response. The socket is opened by the
 * interface-change callback, so the callbacks must be set before the first interface update. About
 * every five seconds the step refreshes interfaces, neighbours and names, and retries a missing
 * socket.
 */
#include "app/cnt_ctrl_app/lan/lsspd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/lan/cnt_lan.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_aux_dev.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "lib/sys_services/repeat_limit.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "platform/vos/vos.h"

namespace {

const char* const kSearchLine = "M-SEARCH * HTTP/1.1\r\n";
const char* const kNotifyLine = "NOTIFY * HTTP/1.1\r\n";
const char* const kResponseLine = "HTTP/1.1 200 OK\r\n";
const char* const kGroup = "239.255.255.251";
const char* const kSearchAll = "tarvo:all";
const char* const kSearchType = "tarvo:type:vt-xx";
// The quotes are part of the header value as it arrives and take part in the comparison.
const char* const kManAlive = "\"ssdp:alive\"";
// The receive buffer is one byte larger, which keeps a zero after the data; longer datagrams are
// cut to this size.
constexpr size_t kRecvMax = 2047;
constexpr size_t kIfConfBuf = 2048;
// Bounds each wait, so the refresh below runs at most about this much later than its own interval
// when no traffic arrives.
constexpr int kWaitMs = 500;
constexpr uint64_t kRefreshMs = 5000;
constexpr uint32_t kTaskStack = 4096;

// Only the discovery task and the callbacks it runs reach this context, so no lock guards it.
lssdp_ctx g_Lssdp;

// Cuts src to fit and terminates it. dstSize must be at least 1, as 0 would wrap round in the
// subtraction.
void copy_field(char* dst, size_t dstSize, const char* src, size_t len)
{
    const size_t n = len < dstSize - 1 ? len : dstSize - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

bool trimmed_char(char c)
{
    // isprint is undefined for negative values, which a plain char above 0x7F can be.
    const unsigned char u = static_cast<unsigned char>(c);
    return u == ' ' || isprint(u) == 0;
}

// [*b, *e) without leading and trailing spaces and unprintable bytes.
void trim(const char** b, const char** e)
{
    while (*b < *e && trimmed_char(**b)) ++*b;
    while (*e > *b && trimmed_char(*(*e - 1))) --*e;
}

// Splits a header line at its first colon, so later colons stay in the value: "ST: tarvo:all"
// gives the name "ST" and the value "tarvo:all". Unknown names are ignored, and a repeated header
// replaces the earlier one.
void parse_field(const char* line, const char* end, lssdp_packet* p)
{
    const char* colon = static_cast<const char*>(memchr(line, ':', static_cast<size_t>(end - line)));
    // Skips blank lines and lines without a name.
    if (colon == nullptr || colon == line) return;
    const char* nb = line;
    const char* ne = colon;
    const char* vb = colon + 1;
    const char* ve = end;
    trim(&nb, &ne);
    trim(&vb, &ve);
    const size_t nameLen = static_cast<size_t>(ne - nb);
    const size_t valueLen = static_cast<size_t>(ve - vb);
    // The length is compared first because nb is not terminated; header names match in any letter
    // case.
    auto is = [&](const char* name) { return nameLen == strlen(name) && strncasecmp(nb, name, nameLen) == 0; };
    if (is("st")) {
        copy_field(p->st, sizeof p->st, vb, valueLen);
    } else if (is("usn")) {
        copy_field(p->usn, sizeof p->usn, vb, valueLen);
    } else if (is("man")) {
        copy_field(p->man, sizeof p->man, vb, valueLen);
    } else if (is("location")) {
        copy_field(p->location, sizeof p->location, vb, valueLen);
    }
}

bool starts_with(const char* data, size_t len, const char* head)
{
    const size_t n = strlen(head);
    return len >= n && memcmp(data, head, n) == 0;
}

int64_t now_ms()
{
    // The clock gives whole seconds, so the result moves in steps of 1000. Neighbour ages come
    // from this same wall clock and shift when it is set.
    return static_cast<int64_t>(sys_clock().wall_s()) * 1000;
}

// The id between "devId:" and the next colon of the USN; empty when none.
std::string aux_dev_id(const char* usn)
{
    // For "devId:A1::tarvo:vt-xx" the result is "A1". Without a closing colon the id could be
    // incomplete and is not used.
    const char* tag = strstr(usn, "devId:");
    if (tag == nullptr) return {};
    tag += strlen("devId:");
    const char* colon = strchr(tag, ':');
    if (colon == nullptr) return {};
    return std::string(tag, static_cast<size_t>(colon - tag));
}

// Compares addresses in network order, as they are stored and received.
bool own_address(const lssdp_ctx& l, uint32_t addr)
{
    for (size_t i = 0; i < l.interface_num; ++i) {
        if (l.interface[i].addr == addr) return true;
    }
    return false;
}

// Appends the IPv4 interfaces to l->interface. The caller must have zeroed the array and the
// count, since fields that cannot be read are left as they are.
int list_interfaces(lssdp_ctx* l)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    char buf[kIfConfBuf] = {0};
    ifconf conf{};
    conf.ifc_len = sizeof buf;
    conf.ifc_buf = buf;
    if (ioctl(fd, SIOCGIFCONF, &conf) < 0) {
        close(fd);
        return -1;
    }
    // The kernel replaces ifc_len with the number of bytes it filled in.
    const size_t count = static_cast<size_t>(conf.ifc_len) / sizeof(ifreq);
    for (size_t i = 0; i < count && l->interface_num < LSSDP_INTERFACE_MAX; ++i) {
        // Works on a copy, because the netmask request below overwrites the address held in the
        // same storage.
        ifreq req = conf.ifc_req[i];
        if (req.ifr_addr.sa_family != AF_INET) continue;
        lssdp_interface& it = l->interface[l->interface_num];
        copy_field(it.name, sizeof it.name, req.ifr_name, strnlen(req.ifr_name, IFNAMSIZ));
        it.addr = reinterpret_cast<const sockaddr_in*>(&req.ifr_addr)->sin_addr.s_addr;
        in_addr a{it.addr};
        inet_ntop(AF_INET, &a, it.ip, sizeof it.ip);
        // An interface whose mask cannot be read is still listed, with the mask left at 0.
        if (ioctl(fd, SIOCGIFNETMASK, &req) == 0) {
            it.netmask = reinterpret_cast<const sockaddr_in*>(&req.ifr_netmask)->sin_addr.s_addr;
        }
        // Counted only when filled in, so a skipped entry leaves no gap.
        ++l->interface_num;
    }
    close(fd);
    return 0;
}

}  // namespace

// Recognises the start line, then reads the header lines into packet. Returns -1 for a null
// argument, a zero byte in the data or an unknown start line; data needs no terminator.
int lssdp_packet_parser(const char* data, size_t len, lssdp_packet* packet)
{
    if (data == nullptr || packet == nullptr) return -1;
    // Headers that do not occur stay empty strings, which the comparisons in lssdp_handle_datagram
    // rely on.
    memset(packet, 0, sizeof *packet);
    if (memchr(data, '\0', len) != nullptr) return -1;
    const char* method = nullptr;
    size_t headLen = 0;
    // The start line must match byte for byte, including its line end; unlike header names, its
    // letter case counts.
    if (starts_with(data, len, kSearchLine)) {
        method = "M-SEARCH";
        headLen = strlen(kSearchLine);
    } else if (starts_with(data, len, kNotifyLine)) {
        method = "NOTIFY";
        headLen = strlen(kNotifyLine);
    } else if (starts_with(data, len, kResponseLine)) {
        method = "RESPONSE";
        headLen = strlen(kResponseLine);
    } else {
        return -1;
    }
    snprintf(packet->method, sizeof packet->method, "%s", method);
    const char* p = data + headLen;
    const char* end = data + len;
    while (p < end) {
        const char* eol = nullptr;
        // Testing q + 1 keeps the look at the second character inside the data.
        for (const char* q = p; q + 1 < end; ++q) {
            if (q[0] == '\r' && q[1] == '\n') {
                eol = q;
                break;
            }
        }
        // A last line without its line end may have been cut, so it is dropped.
        if (eol == nullptr) break;
        parse_field(p, eol, packet);
        p = eol + 2;
    }
    packet->update_time = now_ms();
    return 0;
}

// Composes the reply with st echoed back. needMan adds the MAN line that marks the answer to an
// alive message.
std::string lssdp_response_text(const lssdp_ctx& l, const char* ipText, const char* st, bool needMan)
{
    const auto& h = l.header;
    const char* domain = h.location.domain[0] != '\0' ? h.location.domain : ipText;
    std::string text = kResponseLine;
    text += "CACHE-CONTROL:max-age=120\r\nDATE:\r\nEXT:\r\nLOCATION:";
    text += std::string(h.location.prefix) + domain + h.location.suffix + "\r\n";
    text += "SERVER:OS/version product/version\r\n";
    if (needMan) text += "MAN:\"ssdp:bind\"\r\n";
    // The empty line at the end closes the header block.
    text += std::string("ST:") + st + "\r\nUSN:" + h.usn + "\r\nDEV_NAME:" + h.dev_name +
            "\r\nDEV_LOCATION:" + h.dev_location + "\r\n\r\n";
    return text;
}

void lssdp_refresh_dev_names(lssdp_ctx* l)
{
    // One buffer serves both fields, so central_ctrl_cfg::name must not be larger than desc. The
    // extra byte keeps a zero after a full field.
    char gb[sizeof(central_ctrl_cfg::desc) + 1] = {0};
    {
        auto name = sys_cfg_get_dev_name();
        memcpy(gb, name.get(), sizeof(central_ctrl_cfg::name));
    }
    // Cleared first so that a shorter new name leaves no tail of the old one.
    memset(l->header.dev_name, 0, sizeof l->header.dev_name);
    gb2utf(gb, strnlen(gb, sizeof(central_ctrl_cfg::name)), l->header.dev_name, sizeof l->header.dev_name - 1);
    memset(gb, 0, sizeof gb);
    {
        auto desc = sys_cfg_get_dev_desc();
        memcpy(gb, desc.get(), sizeof(central_ctrl_cfg::desc));
    }
    memset(l->header.dev_location, 0, sizeof l->header.dev_location);
    gb2utf(gb, strnlen(gb, sizeof(central_ctrl_cfg::desc)), l->header.dev_location, sizeof l->header.dev_location - 1);
}

// Sets the parts of the reply that depend on the device id. It runs once at task start, so a later
// change of id does not reach the header, while the names are refreshed regularly.
void lssdp_fill_header(lssdp_ctx* l)
{
    const char* id = central_ctrl_get_dev_id();
    // aux_dev_id reads the id back from this same layout, up to the first colon after it.
    snprintf(l->header.usn, sizeof l->header.usn, "devId:%s::tarvo:vt-xx", id);
    snprintf(l->header.search_target, sizeof l->header.search_target, "tarvo:id:%s", id);
    snprintf(l->header.location.suffix, sizeof l->header.location.suffix, ":5678");
    lssdp_refresh_dev_names(l);
}

int lssdp_neighbor_remove_all(lssdp_ctx* l)
{
    // An already empty list is no change, so the callback stays quiet.
    if (l->neighbor_list.empty()) return 0;
    l->neighbor_list.clear();
    if (l->neighbor_list_changed_callback != nullptr) l->neighbor_list_changed_callback(l);
    return 0;
}

int lssdp_neighbor_check_timeout(lssdp_ctx* l)
{
    const int64_t now = now_ms();
    const size_t before = l->neighbor_list.size();
    std::vector<lssdp_nbr> kept;
    for (const auto& n : l->neighbor_list) {
        // An entry exactly as old as the time-out is still kept.
        if (now - n.update_time <= l->neighbor_timeout) kept.push_back(n);
    }
    // The new list is in place before the callback runs, so the callback sees what remains.
    l->neighbor_list.swap(kept);
    if (l->neighbor_list.size() != before && l->neighbor_list_changed_callback != nullptr) {
        l->neighbor_list_changed_callback(l);
    }
    return 0;
}

// Lists the interfaces afresh and compares them with the previous list; a difference clears the
// neighbours and calls the change callback, which rebinds the socket. A failed listing counts as
// having no interfaces.
int lssdp_network_interface_update(lssdp_ctx* l)
{
    lssdp_interface old[LSSDP_INTERFACE_MAX];
    memcpy(old, l->interface, sizeof old);
    const size_t oldNum = l->interface_num;
    // Unused slots and the bytes after short names must be zero, because the comparison below
    // covers the whole array byte by byte.
    memset(l->interface, 0, sizeof l->interface);
    l->interface_num = 0;
    const int rc = list_interfaces(l);
    if (rc != 0) {
        memset(l->interface, 0, sizeof l->interface);
        l->interface_num = 0;
    }
    if (oldNum != l->interface_num || memcmp(old, l->interface, sizeof old) != 0) {
        lssdp_neighbor_remove_all(l);
        if (l->network_interface_changed_callback != nullptr) l->network_interface_changed_callback(l);
    }
    return rc;
}

int lssdp_socket_close(lssdp_ctx* l)
{
    if (l->sock < 0) return 0;
    close(l->sock);
    // Marks the socket as closed before the neighbour callback runs, and makes a second call
    // harmless.
    l->sock = -1;
    lssdp_neighbor_remove_all(l);
    return 0;
}

// Replaces the socket: the old one is closed first, and l->sock is set only when every step has
// worked. After a failure it stays at -1, which lssdp_task_step takes as the sign to retry.
int lssdp_socket_create(lssdp_ctx* l)
{
    if (l->port == 0) return -1;
    lssdp_socket_close(l);
    // Non-blocking, so a receive after poll cannot hang the task when the datagram has been
    // discarded meanwhile.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    const int on = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(l->port);
    ip_mreq m{};
    m.imr_multiaddr.s_addr = inet_addr(kGroup);
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    // The steps run left to right and stop at the first failure; address reuse must come before
    // the bind.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) {
        close(fd);
        return -1;
    }
    l->sock = fd;
    return 0;
}

// Picks the interface on the sender's subnet, so the reply names an address the sender can reach.
// Without such an interface or a socket nothing is sent and the result is -1.
int lssdp_send_response(lssdp_ctx* l, const sockaddr_in& address, const char* stP, bool needMan)
{
    const lssdp_interface* found = nullptr;
    for (size_t i = 0; i < l->interface_num && found == nullptr; ++i) {
        const lssdp_interface& it = l->interface[i];
        if (((address.sin_addr.s_addr ^ it.addr) & it.netmask) == 0) found = &it;
    }
    if (found == nullptr || l->sock < 0) return -1;
    const std::string text = lssdp_response_text(*l, found->ip, stP, needMan);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = address.sin_addr;
    // The reply goes to the discovery port, not to the port the datagram came from.
    to.sin_port = htons(l->port);
    sendto(l->sock, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return 0;
}

// Ignored datagrams give 0 like answered ones, so the result says nothing about whether a reply
// went out.
int lssdp_handle_datagram(lssdp_ctx* l, const char* data, size_t len, const sockaddr_in& from)
{
    // Multicast sent by this box can come back to it; without this test it would answer itself.
    if (own_address(*l, from.sin_addr.s_addr)) return 0;
    lssdp_packet packet;
    if (lssdp_packet_parser(data, len, &packet) != 0) return 0;
    const bool ownSt = strcmp(packet.st, l->header.search_target) == 0;
    // A search is answered when it asks for all devices, for this type or for this very box.
    if (strcmp(packet.method, "M-SEARCH") == 0 &&
        (strcmp(packet.st, kSearchAll) == 0 || ownSt || strcmp(packet.st, kSearchType) == 0)) {
        lssdp_send_response(l, from, packet.st, false);
    }
    // The method is not looked at here, so a search for this box that also carries the alive value
    // gets both replies.
    if (strcmp(packet.man, kManAlive) == 0 && ownSt) {
        const std::string id = aux_dev_id(packet.usn);
        // A message without a usable id is still answered, but no device is credited with it.
        if (!id.empty()) cnt_reset_aux_dev_info_times(id.c_str());
        lssdp_send_response(l, from, packet.st, true);
    }
    return 0;
}

int lssdp_socket_read(lssdp_ctx* l)
{
    if (l->sock < 0 || l->port == 0) return -1;
    char buf[kRecvMax + 1] = {0};
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = recvfrom(l->sock, buf, kRecvMax, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) return -1;
    // An empty datagram also comes this way and is dropped by the parser.
    return lssdp_handle_datagram(l, buf, static_cast<size_t>(n), from);
}

// Serves both as the interface-change callback and as the periodic retry; despite its name it
// prints only on failure.
int show_interface_list_and_rebind_socket(lssdp_ctx* l)
{
    if (lssdp_socket_create(l) == 0) return 0;
    // Tried again every 5 s: the line once, then once a minute with the repeats.
    static RepeatLimit limit;
    unsigned skipped = 0;
    if (limit.Due(RepeatLimit::Clock::now(), &skipped)) {
        if (skipped == 0) {
            PrintErrorLine("SSDP create socket failed!!!!!!!!!\n");
        } else {
            PrintErrorLine("SSDP create socket failed!!!!!!!!! (%u repeats)\n", skipped);
        }
    }
    return -1;
}

int show_neighbor_list(lssdp_ctx* l)
{
    std::string text = "\nSSDP List:\n";
    int i = 0;
    for (const auto& n : l->neighbor_list) {
        // Room for both fields and the fixed text; snprintf cuts anything longer.
        char line[LSSDP_LOCATION_LEN + LSSDP_FIELD_LEN + 64];
        snprintf(line, sizeof line, "%d. ip = %-20s, usn:%s, (%lld)\n", ++i, n.location, n.usn,
                 static_cast<long long>(n.update_time));
        text += line;
    }
    if (i == 0) text += "Empty\n";
    fputs(text.c_str(), stdout);
    return 0;
}

// One round of the task: wait for a datagram, handle at most one, then refresh if the interval has
// passed. False, which ends the task, comes only from a poll error other than an interruption.
bool lssdp_task_step(lssdp_ctx* l, uint64_t* lastMs)
{
    if (l->sock >= 0) {
        pollfd p{l->sock, POLLIN, 0};
        const int rc = poll(&p, 1, kWaitMs);
        if (rc < 0 && errno != EINTR) {
            printf("select error, ret = %d\n", rc);
            return false;
        }
        if (rc > 0) lssdp_socket_read(l);
    } else {
        // Without a socket there is nothing to wait on; the sleep keeps the loop from spinning.
        usleep(kWaitMs * 1000);
    }
    const uint64_t now = sys_clock().mono_ms();
    if (now - *lastMs >= kRefreshMs) {
        // A changed list already reopens the socket through the callback. The test after it covers
        // a list that stayed the same while the socket is missing.
        lssdp_network_interface_update(l);
        // A socket that could not be made is tried again.
        if (l->sock < 0 && l->interface_num > 0) show_interface_list_and_rebind_socket(l);
        lssdp_neighbor_check_timeout(l);
        // Picks up a changed name or description without a restart.
        lssdp_refresh_dev_names(l);
        *lastMs = now;
    }
    return true;
}

void* CtrlSsdpProtocolProcTask(void*)
{
    lssdp_ctx* l = &g_Lssdp;
    // Must precede the first update, which finds the change from no interfaces to some and opens
    // the socket through this callback.
    l->network_interface_changed_callback = show_interface_list_and_rebind_socket;
    l->neighbor_list_changed_callback = show_neighbor_list;
    uint64_t last = sys_clock().mono_ms();
    // Comes before the socket exists, so no search is compared with an empty search target.
    lssdp_fill_header(l);
    lssdp_network_interface_update(l);
    while (lssdp_task_step(l, &last)) {
    }
    return nullptr;
}

int LsspdModuleInit()
{
    tVosTid tid{};
    // A task that cannot be started is only reported; the result stays 0, so start-up goes on
    // without discovery.
    if (VosNewTask(CtrlSsdpProtocolProcTask, nullptr, eOD_PRIO_MEDIUM, kTaskStack, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start CtrlSsdpProtocolProcTask fail! \r");
    }
    return 0;
}
