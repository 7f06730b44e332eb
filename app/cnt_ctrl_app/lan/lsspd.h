// Discovery responder: a reduced SSDP on UDP port 1900, group 239.255.255.251.
// Searches for all controllers, for this one or for its series are answered
// to the searcher's port 1900; keep-alive announcements of this controller's
// auxiliary devices reset their time-out and are acknowledged.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/records/records.h"

constexpr uint16_t LSSDP_PORT = 1900;
constexpr size_t LSSDP_INTERFACE_MAX = 16;
constexpr size_t LSSDP_FIELD_LEN = 128;
constexpr size_t LSSDP_LOCATION_LEN = 256;

struct lssdp_interface {
    char name[16];
    char ip[16];       // dotted text
    uint32_t addr;     // network order
    uint32_t netmask;  // network order
};

struct lssdp_nbr {
    char usn[LSSDP_FIELD_LEN];
    char location[LSSDP_LOCATION_LEN];
    int64_t update_time;
};

struct lssdp_ctx;
using lssdp_callback = int (*)(lssdp_ctx* lssdp);

struct lssdp_ctx {
    int sock = -1;
    uint16_t port = LSSDP_PORT;
    std::vector<lssdp_nbr> neighbor_list;  // kept empty: no packet is recorded
    long neighbor_timeout = 15000;
    bool debug = true;
    size_t interface_num = 0;
    lssdp_interface interface[LSSDP_INTERFACE_MAX] = {};
    struct {
        char search_target[LSSDP_FIELD_LEN];
        char usn[LSSDP_FIELD_LEN];
        struct {
            char prefix[LSSDP_FIELD_LEN];
            char domain[LSSDP_FIELD_LEN];
            char suffix[LSSDP_FIELD_LEN];
        } location;
        char man[LSSDP_FIELD_LEN];
        char dev_name[LSSDP_FIELD_LEN];
        // The room location converted whole (96 bytes of GB2312).
        char dev_location[rec_gb_utf_max(sizeof(central_ctrl_cfg::desc)) + 1];
    } header = {};
    lssdp_callback network_interface_changed_callback = nullptr;
    lssdp_callback neighbor_list_changed_callback = nullptr;
};

struct lssdp_packet {
    char method[LSSDP_FIELD_LEN];
    char st[LSSDP_FIELD_LEN];
    char usn[LSSDP_FIELD_LEN];
    char location[LSSDP_LOCATION_LEN];
    char man[LSSDP_FIELD_LEN];
    int64_t update_time;
};

int LsspdModuleInit();
void* CtrlSsdpProtocolProcTask(void* argP);

// Parses a datagram of len bytes: 0 and the packet for a search, an
// announcement or a response; -1 for anything else (a zero byte inside, an
// unknown request line).
int lssdp_packet_parser(const char* data, size_t len, lssdp_packet* packet);
// The reply text for a searcher on the interface of address ipText.
std::string lssdp_response_text(const lssdp_ctx& lssdp, const char* ipText, const char* st, bool needMan);

// The header from the device id and the device name and description.
void lssdp_fill_header(lssdp_ctx* lssdp);
void lssdp_refresh_dev_names(lssdp_ctx* lssdp);
int lssdp_network_interface_update(lssdp_ctx* lssdp);
int lssdp_socket_create(lssdp_ctx* lssdp);
int lssdp_socket_close(lssdp_ctx* lssdp);
int lssdp_socket_read(lssdp_ctx* lssdp);
// Acts on one datagram received from `from`.
int lssdp_handle_datagram(lssdp_ctx* lssdp, const char* data, size_t len, const sockaddr_in& from);
int lssdp_send_response(lssdp_ctx* lssdp, const sockaddr_in& address, const char* stP, bool needMan);
int lssdp_neighbor_check_timeout(lssdp_ctx* lssdp);
int lssdp_neighbor_remove_all(lssdp_ctx* lssdp);
int show_interface_list_and_rebind_socket(lssdp_ctx* lssdp);
int show_neighbor_list(lssdp_ctx* lssdp);
// One pass of the task: a wait of at most 500 ms for a datagram, and every
// 5 s (monotonic clock, *lastMs) the interface table and the names. False
// when the wait failed for good.
bool lssdp_task_step(lssdp_ctx* lssdp, uint64_t* lastMs);
