// The LAN module's functions in the controller's namespace of a NetPair, with
// a started store, a manager queue that the test reads and recorded hooks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "tests/support/net_pair.h"
#include "tests/support/temp_board_root.h"

using Bytes = std::vector<uint8_t>;
// Exactly the ten characters of a frame's id field. The same text is written to the board's id
// file, so frames built with the default id address this controller.
inline const char* const kDevId = "2812345678";

// Guards the recorded calls, since a hook may run on a thread other than the test's.
inline std::mutex g_hookMutex;
inline std::vector<std::string> g_hookCalls;

inline void note_hook(const std::string& s)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hookCalls.push_back(s);
}

// Copying and clearing happen under one lock, so a call recorded meanwhile shows up in this result
// or the next, never in both or in neither.
inline std::vector<std::string> take_hooks()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    auto v = g_hookCalls;
    g_hookCalls.clear();
    return v;
}

// One per process: the namespaces, the board root and the store.
class LanNetEnv : public ::testing::Environment {
   public:
    // Returns a reference to a static pointer, so SetUp can assign through it and tests can reach
    // the object. It is null until SetUp has run.
    static NetPair*& pair()
    {
        static NetPair* p = nullptr;
        return p;
    }
    static TempBoardRoot*& root()
    {
        static TempBoardRoot* r = nullptr;
        return r;
    }
    void SetUp() override
    {
        // The order matters: the namespace is entered before anything opens a socket, and the
        // board files are written before the store starts, because the store takes the device id
        // from them.
        pair() = new NetPair();
        ASSERT_TRUE(pair()->ok());
        ASSERT_TRUE(pair()->enter_ctl());
        root() = new TempBoardRoot();
        root()->write("/opt/smp86xx/devid", kDevId);
        root()->write("/sys/class/net/eth0/address", "02:00:00:00:01:00\n");
        // The start-up output is captured and dropped.
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
        tVosQid qid = VOS_INVALID_QID;
        VosInit();
        ASSERT_EQ(VosNewQueue(100, 0, &qid), eOD_RET_SUCCESS);
        // The test stands in for the manager: whatever the modules post to this queue waits until
        // take_msgs reads it.
        CntrCtrlQid = qid;
        // Hooks not assigned below keep their zero value.
        LanHooks h = {};
        h.SendMqttStartCmdToMqttModule = [](int type, uint32_t ip, uint16_t port) {
            note_hook("mqtt(" + std::to_string(type) + "," + ip_text(ip) + "," + std::to_string(port) + ")");
            return 0;
        };
        h.PubDevOnlineSt = [] { note_hook("PubDevOnlineSt"); };
        h.PubDeviceAllStateToServer = [] { note_hook("PubDeviceAllStateToServer"); };
        h.CntCtrlSendCntLocalInfoCmd = [] { note_hook("CntCtrlSendCntLocalInfoCmd"); };
        lan_set_hooks(h);
    }
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so this also works after a SetUp that stopped
        // early.
        delete root();
        delete pair();
    }
    // Host-order address as dotted text.
    static std::string ip_text(uint32_t ip)
    {
        return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
               std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
    }
};

// Manager messages posted since the last call: "type:len".
inline std::vector<std::string> take_msgs()
{
    std::vector<std::string> out;
    for (;;) {
        tOdMsg m = nullptr;
        // Never waits: the first empty or failed read ends the list, so a message posted later
        // goes to the next call.
        if (VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &m) != eOD_RET_SUCCESS || m == nullptr) break;
        auto* msg = static_cast<tSvcMsg*>(m);
        out.push_back(std::to_string(msg->msgType) + ":" + std::to_string(msg->length));
        // The receiver owns the message and has to free it once its type and length are copied.
        FreeSvcMsg(msg);
    }
    return out;
}

// A frame from a peer: command, device id (kDevId unless given), payload.
inline Bytes peer_frame(uint8_t cmd, const Bytes& payload, const std::string& id = kDevId)
{
    // The length field counts command (1), id (10), payload and checksum (1), but not the four
    // header bytes or the end byte. Two payload bytes give 14 in the field and 19 bytes in total.
    const size_t n = payload.size() + 12;
    Bytes f = {0x68, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8), 0x68, cmd};
    // A shorter id is padded with zeros and a longer one is cut to ten bytes.
    for (size_t i = 0; i < 10; ++i) f.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : 0);
    f.insert(f.end(), payload.begin(), payload.end());
    // The checksum covers command, id and payload. It is computed before it is appended, so it
    // does not include itself.
    f.push_back(LanSum(f.data() + 4, f.size() - 4));
    f.push_back(0x03);
    return f;
}

// Yields network byte order, the form in which the LAN functions take peer and server addresses.
inline uint32_t net_addr(const char* dotted)
{
    return inet_addr(dotted);
}

// Takes a host-order value: 0x0A000001 becomes the bytes 10, 0, 0, 1.
inline Bytes be32(uint32_t v)
{
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
