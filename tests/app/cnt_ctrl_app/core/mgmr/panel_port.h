// The control panel on a pseudo-terminal at /dev/ttyS1, the link open in the
// new protocol with an LCD panel, and what the controller wrote to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "tests/support/panel_frames.h"
#include "tests/support/pty_peer.h"
#include "tests/support/temp_board_root.h"

class PanelPort {
   public:
    // Opens the port and the link; a test failure when either fails.
    void open(const TempBoardRoot& root)
    {
        peer_ = std::make_unique<PtyPeer>(root, "/dev/ttyS1");
        ASSERT_TRUE(peer_->ok());
        PanelLinkReset();
        ASSERT_EQ(PanelLinkOpenPort(), 0);
        PanelLinkSetLegacy(eOS_FALSE);
        SetPanelType(PANEL_TYPE_WITH_LCD);
    }

    // The bytes written to the panel since the last call, frames and all.
    std::vector<uint8_t> raw()
    {
        bool ok = false;
        std::vector<uint8_t> bytes = peer_->read_written(10000, &ok);
        EXPECT_TRUE(ok) << "the panel port's marker did not come back";
        return bytes;
    }
    // Panel payloads written since the last call.
    std::vector<std::vector<uint8_t>> payloads() { return panel_unframe(raw()); }

   private:
    std::unique_ptr<PtyPeer> peer_;
};
