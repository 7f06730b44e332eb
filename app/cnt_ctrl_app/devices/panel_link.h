// Panel serial link: the panel model.
#pragma once

#include "platform/vos/vos.h"

typedef enum {
    PANEL_TYPE_WITHOUT_LCD = 0,
    PANEL_TYPE_WITH_LCD = 1,
    PANEL_TYPE_REACH = 2,
    PANEL_TYPE_STM32_SWITCH = 3,
    PANEL_TYPE_WITH_VX63 = 4,
    PANEL_TYPE_MAX = 5,
} ePanelType;

// The panel is the vx63 model. Not built yet: false.
eOsBool PanelIsVx63();
// The type the panel reported. Not built yet: PANEL_TYPE_WITHOUT_LCD.
ePanelType GetPanelType();
