// The linked PC's address text in the PC-link settings, as the PC reports it.
#pragma once

// Copies the address text (at most 31 characters) into the PC-link settings
// in memory; the settings file is not rewritten. True when it changed.
bool sys_cfg_set_pc_linkage_ip(const char* ipText);
