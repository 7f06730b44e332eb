// Board root, JSON helpers and a manager queue for the configuration JSON tests.
#pragma once

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "platform/vos/vos.h"
#include "tests/support/temp_board_root.h"

// Drops the one reference that JsonPtr owns, so a parsed tree is released when the pointer goes
// out of scope.
struct JsonPut {
    void operator()(json_object* o) const { json_object_put(o); }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

// A text that does not parse fails the test without stopping it, and the null pointer goes on to
// the caller.
inline JsonPtr parse_json(const std::string& text)
{
    JsonPtr p(json_tokener_parse(text.c_str()));
    EXPECT_NE(p, nullptr) << text;
    return p;
}

// The spaced printed form; releases the object.
inline std::string printed(json_object* o)
{
    if (o == nullptr) return "(none)";
    // The printed text belongs to the object, so it is copied before json_object_put can free
    // both.
    std::string s = json_object_to_json_string(o);
    json_object_put(o);
    return s;
}

template <typename T>
T zeroed()
{
    T v;
    // Clears padding too, because same_bytes compares the whole record.
    memset(&v, 0, sizeof v);
    return v;
}

template <typename T>
bool same_bytes(const T& a, const T& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

struct PostedMsg {
    uint16_t src;
    uint16_t type;
    std::vector<uint8_t> data;
};

class CfgJsonTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        VosInit();
        tVosQid qid = VOS_INVALID_QID;
        ASSERT_EQ(VosNewQueue(401, 16, &qid), eOD_RET_SUCCESS);
        CntrCtrlQid = qid;
    }
    // The queue is made once per suite, so messages left by an earlier test are thrown away here.
    void SetUp() override { drain(); }

    // Messages posted to the manager since the last call.
    std::vector<PostedMsg> drain()
    {
        std::vector<PostedMsg> out;
        void* p = nullptr;
        while (VosRxQueue(CntrCtrlQid.load(), 1, 0, &p) == eOD_RET_SUCCESS) {
            tSvcMsg* m = static_cast<tSvcMsg*>(p);
            // The payload is copied because FreeSvcMsg releases the message next.
            out.push_back({m->msgSrc, m->msgType, std::vector<uint8_t>(m->data, m->data + m->length)});
            FreeSvcMsg(m);
        }
        return out;
    }

    // Runs f with standard output captured into out.
    template <typename F>
    auto captured(F f) -> decltype(f())
    {
        testing::internal::CaptureStdout();
        // The destructor runs after f has returned, so out is complete by the time the caller
        // looks at it, and each call replaces the earlier text.
        struct Restore {
            std::string* out;
            ~Restore() { *out = testing::internal::GetCapturedStdout(); }
        } r{&out};
        return f();
    }

    TempBoardRoot root;
    std::string out;
};
