// States of the links that several modules read: the panel's IP intercom, the
// linked PC, the panel firmware push. Single values, usable from any task.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

// The panel reported IP-intercom support (panel link).
eOsBool IsCntSupportIpTalk();
void SetCntSupportIpTalk(eOsBool on);

// The linked PC answers its heartbeat (LAN services). The setter returns the
// state it replaced.
eOsBool IsLinkPcOnLine();
eOsBool SetLinkPcOnLine(eOsBool on);

// A panel firmware push is running (LAN services).
eOsBool IsPanelFwUpgradeTaskActive();
void SetPanelFwUpgradeTaskActive(eOsBool on);
// The panel logo's sync value the server asked for (LAN services).
uint32_t getPanelLogoSyncValue();
void setPanelLogoSyncValue(uint32_t value);
