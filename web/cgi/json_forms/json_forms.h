// The JSON texts of the advanced and microphone pages turned into records.
#pragma once

#include <cstddef>

#include "lib/records/records.h"

// The RF-link text {"ifconfig":{"2":"<16 hex digits>",...}} into the RF-link
// record (zeroed first) and the advanced record's 16-entry delay arrays
// (channels below 16). Member names match without regard to case; a channel
// that is missing or not a string stays 0. 0, or -1 when the text does not
// parse or has no "ifconfig" (nothing changed then).
int rf_link_from_json(const char* text, cnt_sys_adv_cfg* adv, cnt_rf_link_cfg* rf);

// The equaliser text {"ffp_enable":n,"dsp_eq_cfg":[{"id",...},...]} into the
// record (zeroed first): the first six bands, ids 0..5, a later id over an
// earlier one; gain and q in tenths, truncated, held within 32 bits. 0, or -1
// when the len bytes are not one JSON object followed only by blanks.
int mic_cfg_from_json(const char* text, size_t len, cnt_5g_mic_cfg* cfg);
