// Inside the display library: its instance and the state file it keeps.
#pragma once

#include "platform/media_sdk/rmoutput.h"

struct rmoutput_hwlib {
    struct RUA* pRua;
    RMuint32 applies;
    RMuint32 updates;
};

namespace sdk {

// Writes what the outputs were given to $BOARD_ROOT/run/display.json
// (whole file, replaced by rename). 0, or -1.
int write_display_state(const rmoutput_hwlib& lib, const rmoutput_display_options& opt,
                        const rmoutput_display_config& conf);

}  // namespace sdk
