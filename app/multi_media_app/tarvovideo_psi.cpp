// PAT and PMT callbacks of the video plug-in.
#include "app/multi_media_app/tarvovideo.h"

// Not built yet: PAT handling (program choice, PMT PID); the section is dropped.
RMstatus PATCallback(RMuint8* /*p1*/, RMuint32 /*n1*/, RMuint8* /*p2*/, RMuint32 /*n2*/, void* /*ctx*/)
{
    return RM_OK;
}

// Not built yet: PMT handling (elementary-stream PIDs, play); the section is dropped.
RMstatus PMTCallback(RMuint8* /*p1*/, RMuint32 /*n1*/, RMuint8* /*p2*/, RMuint32 /*n2*/, void* /*ctx*/)
{
    return RM_OK;
}
