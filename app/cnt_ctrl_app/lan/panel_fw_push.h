// Panel and decoder firmware push.
#pragma once

#include "platform/vos/vos.h"

// A panel firmware push is running; the panel logo differs from the server's.
// Not built yet: false.
eOsBool IsPanelFwUpgradeTaskActive();
eOsBool isPanelLogoNeedUpgrade();
