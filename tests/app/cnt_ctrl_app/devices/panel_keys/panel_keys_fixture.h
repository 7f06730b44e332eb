// Key and panel-command tests: the manager queue read back as messages, the
// key timer driven by passes on a test clock (no timer task), and a room
// ready for keys.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "platform/vos/vos.h"
#include "platform/vos/vos_internal.h"
#include "tests/support/temp_board_root.h"

struct KeyMsg {
    uint16_t src;
    uint16_t type;
    std::vector<uint8_t> data;
    bool operator==(const KeyMsg& o) const { return src == o.src && type == o.type && data == o.data; }
};

inline std::ostream& operator<<(std::ostream& os, const KeyMsg& m)
{
    os << "{src " << m.src << ", type " << m.type << ", data";
    for (uint8_t b : m.data) os << " " << static_cast<int>(b);
    return os << "}";
}

inline KeyMsg key_msg(uint16_t type, std::vector<uint8_t> data = {})
{
    return KeyMsg{eMSG_SRC_TYPE_KEY, type, std::move(data)};
}

inline std::atomic<uint32_t>& key_test_now()
{
    static std::atomic<uint32_t> now{1000};
    return now;
}

inline uint32_t key_test_clock()
{
    return key_test_now().load();
}

// Every message waiting on a queue.
inline std::vector<KeyMsg> drain_queue(tVosQid qid)
{
    std::vector<KeyMsg> out;
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(qid, VOS_RX_NO_WAIT, 0, &m) != eOD_RET_SUCCESS || m == nullptr) break;
        tSvcMsg* msg = static_cast<tSvcMsg*>(m);
        out.push_back({msg->msgSrc, msg->msgType, std::vector<uint8_t>(msg->data, msg->data + msg->length)});
        FreeSvcMsg(msg);
    }
    return out;
}

class PanelKeysTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(0u, VosTimerTaskInit());
        os_timer_set_clock(key_test_clock);
        if (CntrCtrlQid.load() == VOS_INVALID_QID) {
            tVosQid qid = VOS_INVALID_QID;
            ASSERT_EQ(eOD_RET_SUCCESS, VosNewQueue(100, 0, &qid));
            CntrCtrlQid = qid;
        }
    }
    static void TearDownTestSuite() { os_timer_set_clock(nullptr); }

    void SetUp() override
    {
        key_test_now() = 1000;
        os_timer_start();
        PanelKeysReset();
        drain_queue(CntrCtrlQid.load());
        CntSetBoardVersion(0);
        SetPanelType(PANEL_TYPE_WITHOUT_LCD);
        SetCntSupportIpTalk(eOS_FALSE);
        CntCtrlInitLedState();
        central_ctrl_set_sys_enable_stat(1);
        sys_state_set_sys_ready_state(eOS_TRUE);
        sys_state_set_sys_power(eOS_FALSE);
        sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_PC);
        sys_state_set_audio_vol(30);
        sys_state_set_mic_vol(30);
        sys_state_set_mic_state(eOS_FALSE);
        sys_state_set_mute(eOS_FALSE);
        sys_state_set_only_aud_amp_on_flag(eOS_FALSE);
        sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
        sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
        sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
    }

    void TearDown() override
    {
        PanelKeysReset();
        drain_queue(CntrCtrlQid.load());
        CntSetBoardVersion(0);
        SetPanelType(PANEL_TYPE_WITHOUT_LCD);
    }

    // Moves the clock on in 50 ms passes, as the timer task does. With
    // apply_levels the test plays the manager: volume levels are stored as
    // they are posted.
    void run_ms(uint32_t ms, bool apply_levels = false)
    {
        for (uint32_t t = 0; t < ms; t += 50) {
            key_test_now() += 50;
            os_timer_pass();
            if (apply_levels) collect(true);
        }
    }

    void press(uint32_t code) { RcvCommandProc(code, eOS_TRUE); }
    void release(uint32_t code) { RcvCommandProc(code, eOS_FALSE); }

    // The messages posted since the last call.
    std::vector<KeyMsg> posted()
    {
        collect(false);
        std::vector<KeyMsg> out;
        out.swap(seen_);
        return out;
    }

    TempBoardRoot root_;

   private:
    void collect(bool apply)
    {
        for (KeyMsg& m : drain_queue(CntrCtrlQid.load())) {
            if (apply && m.type == eSVC_MSG_TYPE_AUDIO_VOL_SET) sys_state_set_audio_vol(m.data.at(0));
            if (apply && m.type == eSVC_MSG_TYPE_MIC_VOL_SET) sys_state_set_mic_vol(m.data.at(0));
            seen_.push_back(std::move(m));
        }
    }
    std::vector<KeyMsg> seen_;
};
