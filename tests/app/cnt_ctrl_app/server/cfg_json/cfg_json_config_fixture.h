// A board root with zeroed stored settings, a manager queue that collects what
// the configuration dispatch posts, and helpers to parse and print messages.
#pragma once

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/server/cfg_json_config.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/cfg_rf_link.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "tests/support/temp_board_root.h"

template <typename T>
T zeroed()
{
    T v;
    std::memset(&v, 0, sizeof v);
    return v;
}

template <typename T>
std::vector<uint8_t> bytes_of(const T& v)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    return std::vector<uint8_t>(p, p + sizeof v);
}

struct Posted {
    uint16_t src;
    uint16_t type;
    std::vector<uint8_t> data;
};

struct Parsed {
    int rc;
    std::unique_ptr<tMqttDevCfgCmd> cmd;
    std::string out;  // what the parser printed

    bool has(int bitNo) const { return (cmd->cmdTypeMask & (1u << bitNo)) != 0; }
};

// The spaced print of a JSON object (released here).
inline std::string print_and_put(json_object* obj)
{
    std::string s = obj != nullptr ? json_object_to_json_string(obj) : "";
    json_object_put(obj);
    return s;
}

// A member of an object as its spaced print, "" when missing.
inline std::string member_text(json_object* obj, const char* key)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(obj, key, &v)) return "";
    return v == nullptr ? "null" : json_object_to_json_string(v);
}

// A "Config" message named "n" at "l" with these members of "config".
inline std::string config_msg(const std::string& members)
{
    return "{\"primative\": \"Config\", \"name\": \"n\", \"location\": \"l\", \"config\": {" + members + "}}";
}

class CfgJsonTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        static tVosQid qid = [] {
            VosInit();
            tVosQid q = VOS_INVALID_QID;
            VosNewQueue(100, 0, &q);
            return q;
        }();
        CntrCtrlQid = qid;
        drain();
        auto sys = zeroed<central_ctrl_cfg>();
        set_sys_cfg(&sys);
        central_ctrl_set_sys_enable_stat(0);
        auto link = zeroed<cnt_rf_link_cfg>();
        save_rf_link_cfg(&link);
        auto adv = zeroed<cnt_sys_adv_cfg>();
        save_sys_adv_cfg(&adv);
        auto prj = zeroed<cnt_projector_cfg>();
        save_first_prj_cfg(&prj);
        save_hdbt_prj_cfg(&prj);
        auto io = zeroed<central_ext_io_cfg>();
        save_ext_io_cfg(&io);
        auto cls = zeroed<cnt_smart_class_cfg>();
        save_smart_class_cfg(&cls);
        root_.write("/opt/smp86xx/pclinkcfg", std::string(sizeof(pclink_cfg), '\0'));
    }

    static Parsed parse(const std::string& text)
    {
        Parsed p;
        p.cmd.reset(new tMqttDevCfgCmd);
        testing::internal::CaptureStdout();
        p.rc = ParseSrvDevCfgJson(text.c_str(), p.cmd.get());
        p.out = testing::internal::GetCapturedStdout();
        return p;
    }

    // Everything posted to the manager since the last call.
    static std::vector<Posted> drain()
    {
        std::vector<Posted> got;
        void* m = nullptr;
        while (VosRxQueue(CntrCtrlQid, VOS_RX_NO_WAIT, 0, &m) == eOD_RET_SUCCESS && m != nullptr) {
            tSvcMsg* msg = static_cast<tSvcMsg*>(m);
            got.push_back({msg->msgSrc, msg->msgType, std::vector<uint8_t>(msg->data, msg->data + msg->length)});
            FreeSvcMsg(msg);
        }
        return got;
    }

    TempBoardRoot root_;
};
