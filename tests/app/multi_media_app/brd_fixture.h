// Broadcast datagrams built byte by byte, the receiver's calls out recorded,
// and the manager messages it posts collected from a queue of the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/store/brd_session_info.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "app/multi_media_app/brd_preproc.h"
#include "app/multi_media_app/media_hooks.h"

typedef std::vector<uint8_t> Bytes;

// The defaults describe a datagram the audio side accepts: raw PCM, two channels, rate index 6 for
// 48000 Hz and frame size 8 for 256 samples. A test changes just the field it is about.
struct BrdHeader {
    uint8_t flag = BRD_FLAG_AUDIO_DATA;
    uint8_t frameSize = 8;
    uint8_t rate = 6;
    uint8_t channels = 2;
    uint8_t coding = BRD_CODING_PCM;
    int8_t gain = static_cast<int8_t>(BRD_GAIN_UNSET);
    int datLen = -1;  // -1: the payload's length
    uint32_t sequence = 0;
    uint32_t reserved = 0;
};

// Lays out the 16-byte header and appends the payload. The length and the two 32-bit fields go low
// byte first: a payload of 1024 bytes, 0x0400, is stored as 00 04. A given datLen is written even
// when it contradicts the payload, which lets tests build false headers.
inline Bytes brd_datagram(const BrdHeader& h, const Bytes& payload)
{
    const int datLen = h.datLen < 0 ? static_cast<int>(payload.size()) : h.datLen;
    Bytes d = {h.flag,
               h.frameSize,
               h.rate,
               h.channels,
               h.coding,
               static_cast<uint8_t>(h.gain),
               static_cast<uint8_t>(datLen),
               static_cast<uint8_t>(datLen >> 8)};
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(h.sequence >> (8 * i)));
    // The reserved field fills bytes 12 to 15, so its lowest byte, the one the relay tests look
    // at, is byte 12.
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(h.reserved >> (8 * i)));
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

// A stream description payload (266 bytes) with UTF-8 names.
inline Bytes brd_descr(uint16_t sessId, uint16_t fileIdx, const std::string& sessName, const std::string& fileName,
                       int16_t type = 1)
{
    // Starts all zero, so names shorter than their field are already terminated and unset fields
    // are defined.
    Bytes p(266, 0);
    // Unlike the header, the numbers here go high byte first: session 0x1234 becomes 12 34 in
    // bytes 4 and 5.
    p[2] = static_cast<uint8_t>(type >> 8);
    p[3] = static_cast<uint8_t>(type);
    p[4] = static_cast<uint8_t>(sessId >> 8);
    p[5] = static_cast<uint8_t>(sessId);
    p[6] = static_cast<uint8_t>(fileIdx >> 8);
    p[7] = static_cast<uint8_t>(fileIdx);
    // The limit of 126 keeps the session name clear of the file name at offset 140. For the file
    // name it ends exactly at byte 265, the last of the payload.
    memcpy(p.data() + 12, sessName.data(), std::min<size_t>(sessName.size(), 126));
    memcpy(p.data() + 140, fileName.data(), std::min<size_t>(fileName.size(), 126));
    return p;
}

// What the receiver and the callbacks sent out through their hooks.
struct BrdCalls {
    // The lock and the list are function-local statics, so this header needs no separate
    // definition and both exist on first use. The list is to be touched with the lock held, since
    // the hooks may be called from other threads.
    static std::mutex& mu()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& list()
    {
        static std::vector<std::string> v;
        return v;
    }
    static void add(const std::string& s)
    {
        std::lock_guard<std::mutex> l(mu());
        list().push_back(s);
    }
    // Swapping under the lock hands over the calls so far and empties the list in one step, so the
    // next check sees only newer calls.
    static std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> l(mu());
        std::vector<std::string> v;
        v.swap(list());
        return v;
    }
    static std::string hex(const char* p, uint8_t n)
    {
        std::string s;
        char b[4];
        for (uint8_t i = 0; i < n; ++i) {
            // Without the cast a negative char would be widened with its sign, and 0xD3 would
            // print as FFFFFFD3 instead of D3.
            snprintf(b, sizeof b, "%02X", static_cast<uint8_t>(p[i]));
            s += b;
        }
        return s;
    }
    static void install()
    {
        // Drops calls recorded by an earlier test before the new hooks start recording.
        take();
        MediaHooks h = {};
        h.CntCtrlSendBrdSessionCmd = [](uint16_t id, uint8_t n, const char* p) {
            // An empty name is recorded as "-", so it can be told apart from a call that did not
            // happen.
            add("session " + std::to_string(id) + " " + (n != 0 ? hex(p, n) : std::string("-")));
        };
        h.CntCtrlSendBrdContentCmd = [](uint8_t n, const char* p) {
            add("content " + (n != 0 ? hex(p, n) : std::string("-")));
        };
        h.ResetAudSwitchTimeCnt = [] { add("reset switch count"); };
        media_set_hooks(h);
        StoreHooks up = {};
        up.PubDeviceStateUpdateToServer = [](uint32_t mask) { add("publish " + std::to_string(mask)); };
        store_set_hooks(up);
    }
};

// The manager queue, owned by the test.
struct MgmrQueue {
    static void open()
    {
        // The queue is created once and kept for later tests. The take at the end removes what
        // they left behind.
        if (CntrCtrlQid.load() == VOS_INVALID_QID) {
            tVosQid qid = VOS_INVALID_QID;
            ASSERT_EQ(VosNewQueue(100, 0, &qid), eOD_RET_SUCCESS);
            CntrCtrlQid = qid;
        }
        take();
    }
    // "type:payload hex" of every message waiting, oldest first.
    static std::vector<std::string> take()
    {
        std::vector<std::string> out;
        tOdMsg raw = nullptr;
        while (VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &raw) == eOD_RET_SUCCESS) {
            tSvcMsg* m = static_cast<tSvcMsg*>(raw);
            out.push_back(std::to_string(m->msgType) + ":" +
                          BrdCalls::hex(reinterpret_cast<const char*>(m->data), static_cast<uint8_t>(m->length)) +
                          (m->msgSrc == eMSG_SRC_TYPE_BRD ? "" : " src?"));
            FreeSvcMsg(m);
        }
        return out;
    }
};
