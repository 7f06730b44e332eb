// Panel and decoder firmware push. Its running flag and the logo's sync value
// are kept in the store (store/state_links.h).
#pragma once

#include "app/cnt_ctrl_app/store/state_links.h"
#include "platform/vos/vos.h"

// The panel logo differs from the server's. Not built yet: false.
eOsBool isPanelLogoNeedUpgrade();
