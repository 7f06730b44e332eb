// The board type and its feature flags, fixed at start from the version inputs.
#include <atomic>

#include "app/cnt_ctrl_app/store/board_type.h"

namespace {

std::atomic<int> CntArchType{CNT_ARCH_TYPE_OLD_VTX};
std::atomic<bool> CntSuportVlan{false};
std::atomic<bool> CntSupportSfp{false};
std::atomic<bool> gQM74DevFlag{false};
std::atomic<bool> gNewEnergyStFlag{false};
std::atomic<bool> CntHdmiHpdAct{false};

struct VersionRow {
    eCntArchType type;
    bool vlan, sfp, qm74, newEnergy;
};

const VersionRow kVersions[16] = {
    {CNT_ARCH_TYPE_OLD_VTX, false, false, false, false},     {CNT_ARCH_TYPE_QM_XX, false, false, false, false},
    {CNT_ARCH_TYPE_NEW_V25_VTX, false, false, false, false}, {CNT_ARCH_TYPE_ALL_IN_PC, false, false, false, false},
    {CNT_ARCH_TYPE_NEW_V30_VTX, false, false, false, false}, {CNT_ARCH_TYPE_ALL_IN_PC_V20, false, false, false, false},
    {CNT_ARCH_TYPE_NEW_V30_VTX, true, false, false, false},  {CNT_ARCH_TYPE_NEW_V30_VTX, true, true, false, false},
    {CNT_ARCH_TYPE_QM_XX, false, false, true, true},         {CNT_ARCH_TYPE_NEW_V30_VTX, true, true, false, true},
    {CNT_ARCH_TYPE_QM_XX, false, false, false, true},        {CNT_ARCH_TYPE_ALL_IN_PC_V20, false, false, false, true},
    {CNT_ARCH_TYPE_OLD_VTX, false, false, false, false},     {CNT_ARCH_TYPE_OLD_VTX, false, false, false, false},
    {CNT_ARCH_TYPE_OLD_VTX, false, false, false, false},     {CNT_ARCH_TYPE_OLD_VTX, false, false, false, false},
};

eOsBool as_bool(bool v)
{
    return v ? eOS_TRUE : eOS_FALSE;
}

}  // namespace

void CntSetBoardVersion(uint8_t version)
{
    const VersionRow& row = kVersions[version & 0x0F];
    CntArchType = row.type;
    CntSuportVlan = row.vlan;
    CntSupportSfp = row.sfp;
    gQM74DevFlag = row.qm74;
    gNewEnergyStFlag = row.newEnergy;
    CntHdmiHpdAct = false;
}

void CntSetHdmiHpdSt(eOsBool present)
{
    CntHdmiHpdAct = present == eOS_TRUE;
}

eCntArchType GetCntArchType()
{
    return static_cast<eCntArchType>(CntArchType.load());
}

eOsBool IsCntSupportVlanCfg()
{
    return as_bool(CntSuportVlan);
}

eOsBool IsCntSupportSfpPort()
{
    return as_bool(CntSupportSfp);
}

eOsBool IsQm74DevType()
{
    return as_bool(gQM74DevFlag);
}

eOsBool IsNewEnergyStFlag()
{
    return as_bool(gNewEnergyStFlag);
}

eOsBool GetCntHdmiHpdSt()
{
    return as_bool(CntHdmiHpdAct);
}
