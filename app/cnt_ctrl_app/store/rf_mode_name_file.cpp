#include "app/cnt_ctrl_app/store/rf_mode_name_file.h"

// Not built yet: the side file is not written.
void ParseSrvRfModeNameCfgToJson(const tRfDevCfg* rfDevCfgP)
{
    (void)rfDevCfgP;
}
