// Shared helpers of the centre-to-panel senders: the send conditions and the
// hand-over of one payload to the panel writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/store_state.h"

// The link runs the new protocol (LEDs and most settings go out only then).
inline bool panel_tx_new_protocol()
{
    return PanelIsLegacy() != eOS_TRUE;
}

// The panel reported the LCD model.
inline bool panel_tx_lcd()
{
    return GetPanelType() == PANEL_TYPE_WITH_LCD;
}

// An LCD panel, or a "vx70" auxiliary device is registered.
inline bool panel_tx_lcd_or_vx70()
{
    return panel_tx_lcd() || IsSupportVx70() != 0;
}

// Sends payload[0..len): payload[0] is N = len - 1.
inline void panel_tx_send(const uint8_t* payload, size_t len)
{
    CntCtrlSendCmdToCtrlPanel(payload, static_cast<uint32_t>(len));
}
