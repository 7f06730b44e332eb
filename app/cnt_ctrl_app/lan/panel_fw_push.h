// Panel and decoder firmware push.
#pragma once

#include "platform/vos/vos.h"

// A panel firmware push is running; the panel logo differs from the server's.
// Not built yet: false.
eOsBool IsPanelFwUpgradeTaskActive();
eOsBool isPanelLogoNeedUpgrade();
// The panel logo's sync value the server asked for. Not built yet: 0.
uint32_t getPanelLogoSyncValue();
