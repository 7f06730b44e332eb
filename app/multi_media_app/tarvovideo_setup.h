// Network video plug-in: the handle check, the workspaces, the action table,
// the option defaults and the set-up of the SDK objects, the forced PIDs,
// and close_resources.
#pragma once

#include "app/multi_media_app/tarvovideo.h"

// Program-stream and DVD system types (the transport types are in tarvovideo.h).
enum {
    RM_SYSTEM_MPEG1 = 4751,
    RM_SYSTEM_MPEG2_PROGRAM = 4753,
    RM_SYSTEM_MPEG2_DVD = 4757,
    RM_SYSTEM_MPEG2_DVD_AUDIO = 4758,
};

// True when the handle and every callback the run needs are there; else
// the notices "got NULL pointer for %s\n" and "check handle failed\n".
bool tarvovideo_check_handle(struct RMLibPlayHandle* pHandle);

// Allocates both workspaces zeroed and hooks them into the handle (notice
// "Unable to allocate workspace" and false when either fails); freed with
// tarvovideo_free_workspaces.
bool tarvovideo_alloc_workspaces(struct RMLibPlayHandle* pHandle);
void tarvovideo_free_workspaces(struct RMLibPlayHandle* pHandle);

// The library's defaults, then the plug-in's handlers, in the run's table.
RMstatus tarvovideo_install_actions(struct RMLibPlayHandle* pHandle, struct RMLibPlayBasicActionCallbacks* pActions);

// The set-up after the workspaces, up to the first Play and the forced
// Init-with-no-actions command. True when the playback loop may run; false
// when the main must clean up and end with *pEndStatus.
bool tarvovideo_setup(struct RMLibPlayHandle* pHandle, RMstatus* pEndStatus);

RMstatus create_pids_forced_by_command_line(struct RMLibPlayHandle* pHandle, RMuint32 pidMask);

// Releases what the set-up opened; RM_OK or the Stop, STC, demultiplexer
// task or DMA-pool status.
RMstatus close_resources(struct RMLibPlayHandle* pHandle);
