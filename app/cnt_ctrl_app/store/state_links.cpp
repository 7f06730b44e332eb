/*
 * Shares a few independent values between tasks through atomics, so no lock is needed; the yes/no
 * values are normalised on the way in.
 */
#include "app/cnt_ctrl_app/store/state_links.h"

#include <atomic>

namespace {
std::atomic<eOsBool> isCntSupportIpTalk{eOS_FALSE};
std::atomic<eOsBool> linkPcIsOnline{eOS_FALSE};
std::atomic<eOsBool> panelFwUpgradeActive{eOS_FALSE};
std::atomic<uint32_t> panelLogoSyncValue{0};

eOsBool as_bool(eOsBool v)
{
    // Whatever differs from eOS_FALSE becomes eOS_TRUE, so comparing with either constant works.
    return v != eOS_FALSE ? eOS_TRUE : eOS_FALSE;
}
}  // namespace

eOsBool IsCntSupportIpTalk()
{
    return isCntSupportIpTalk.load();
}

void SetCntSupportIpTalk(eOsBool on)
{
    isCntSupportIpTalk.store(as_bool(on));
}

eOsBool IsLinkPcOnLine()
{
    return linkPcIsOnline.load();
}

eOsBool SetLinkPcOnLine(eOsBool on)
{
    // Swap and read are one step: of two tasks setting eOS_TRUE together, at most one gets
    // eOS_FALSE back.
    return linkPcIsOnline.exchange(as_bool(on));
}

eOsBool IsPanelFwUpgradeTaskActive()
{
    return panelFwUpgradeActive.load();
}

void SetPanelFwUpgradeTaskActive(eOsBool on)
{
    panelFwUpgradeActive.store(as_bool(on));
}

uint32_t getPanelLogoSyncValue()
{
    return panelLogoSyncValue.load();
}

void setPanelLogoSyncValue(uint32_t value)
{
    panelLogoSyncValue.store(value);
}
