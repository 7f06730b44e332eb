#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"

std::atomic<tVosQid> PanelUpgradeQid{VOS_INVALID_QID};

int SendMsgToPanelUpgrade(uint16_t type, const void* data, uint32_t length)
{
    if (data == nullptr) length = 0;
    tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_SERIAL, type, length);
    if (msg == nullptr) {
        PrintErrorLine("alloc memory fail!\r");
        return -1;
    }
    if (length > 0) memcpy(msg->data, data, length);
    tVosQid qid = PanelUpgradeQid.load();
    if (qid == VOS_INVALID_QID || VosTxQueue(qid, msg) != eOD_RET_SUCCESS) {
        PrintErrorLine("Send msg fail!\r");
        FreeSvcMsg(msg);
        return -1;
    }
    return 0;
}
