// The media processor SDK calls the program makes.
#pragma once

#include "platform/media_sdk/dcc.h"
#include "platform/media_sdk/demux.h"
#include "platform/media_sdk/gbus.h"
#include "platform/media_sdk/rm_core.h"
#include "platform/media_sdk/rm_hooks.h"
#include "platform/media_sdk/rm_types.h"
#include "platform/media_sdk/rmfp.h"
#include "platform/media_sdk/rmlibplay.h"
#include "platform/media_sdk/rmlibplay_demux.h"
#include "platform/media_sdk/rmoutput.h"
#include "platform/media_sdk/rua.h"
#include "platform/media_sdk/ruai2c.h"
#include "platform/media_sdk/stc.h"
#include "platform/media_sdk/rmlibplay_control.h"
#include "platform/media_sdk/rmlibplay_common.h"
#include "platform/media_sdk/rmlibplay_run.h"
