#include "app/cnt_ctrl_app/devices/cnt_devices.h"

// Not built yet: the board type is not read, every flag is off.
eCntArchType GetCntArchType()
{
    return CNT_ARCH_TYPE_OLD_VTX;
}

eOsBool IsCntSupportVlanCfg()
{
    return eOS_FALSE;
}

eOsBool IsCntSupportSfpPort()
{
    return eOS_FALSE;
}

eOsBool IsQm74DevType()
{
    return eOS_FALSE;
}

eOsBool IsNewEnergyStFlag()
{
    return eOS_FALSE;
}

eOsBool GetCntHdmiHpdSt()
{
    return eOS_FALSE;
}
