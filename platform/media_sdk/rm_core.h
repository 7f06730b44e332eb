// RMcore utilities: time, threads, semaphores, files and sockets.
#pragma once

#include "platform/media_sdk/rm_types.h"

// ---- Time ------------------------------------------------------------------------
// Microseconds on the SDK's monotonic clock.
RMuint64 RMGetTimeInMicroSeconds();
void RMMicroSecondSleep(RMuint64 microseconds);

// ---- Threads ---------------------------------------------------------------------
typedef struct RMThreadImpl* RMthread;
typedef void (*RMThreadFunc)(void* arg);

// Starts func(arg) on a named thread; realtime asks for a real-time policy,
// nice is the niceness otherwise. NULL when it cannot be started.
RMthread RMCreateThreadWithPriority(const char* name, RMThreadFunc func, void* arg, RMbool realtime, RMint32 nice);
RMthread RMCreateThread(const char* name, RMThreadFunc func, void* arg);
// Waits for the thread's end and releases it.
RMstatus RMWaitForThreadToFinish(RMthread thread);

// A thread's scheduling policy and priority, to be put back.
typedef struct {
    RMint32 policy;
    RMint32 priority;
} RMThreadSchedule;
// Moves the calling thread to the first-in first-out real-time policy at
// priority (1 the lowest) and keeps its former scheduling in *pSaved. RM_OK,
// or RM_ERROR when the system refuses (errno says why; without the
// privilege): the thread then keeps its scheduling.
RMstatus RMEnterRealtimeSchedule(RMint32 priority, RMThreadSchedule* pSaved);
// Puts back the calling thread's scheduling kept by RMEnterRealtimeSchedule.
void RMRestoreSchedule(const RMThreadSchedule* pSaved);

// ---- Semaphores -------------------------------------------------------------------
typedef struct RMSemaphoreImpl* RMsemaphore;

RMsemaphore RMCreateSemaphore(RMuint32 initialCount);
void RMDeleteSemaphore(RMsemaphore semaphore);
void RMWaitForSemaphore(RMsemaphore semaphore);
// RM_OK when taken, RM_PENDING when the count is 0.
RMstatus RMTryWaitForSemaphore(RMsemaphore semaphore);
void RMReleaseSemaphore(RMsemaphore semaphore, RMuint32 count);

// ---- Files ------------------------------------------------------------------------
typedef struct RMFileImpl* RMfile;
typedef enum {
    RM_FILE_OPEN_READ = 0,
    RM_FILE_OPEN_WRITE = 1,
    RM_FILE_OPEN_READ_WRITE = 2,
} RMfileOpenMode;

// NULL when the file cannot be opened.
RMfile RMOpenFile(const char* name, RMfileOpenMode mode);
RMstatus RMCloseFile(RMfile file);
RMstatus RMReadFile(RMfile file, RMuint8* pBuffer, RMuint32 size, RMuint32* pRead);
RMstatus RMWriteFile(RMfile file, const RMuint8* pBuffer, RMuint32 size, RMuint32* pWritten);
RMstatus RMSizeOfOpenFile(RMfile file, RMint64* pSize);
// Moves the file position: whence 0 from the start, 1 from the position, 2 from the end.
RMstatus RMSeekFile(RMfile file, RMint64 offset, RMuint32 whence);
RMstatus RMGetCurrentPositionOfFile(RMfile file, RMint64* pPosition);

// ---- Sockets ----------------------------------------------------------------------
// A socket is its descriptor (0 is a valid one); RM_INVALID_SOCKET stands for none.
typedef RMint32 RMsocket;
#define RM_INVALID_SOCKET (-1)

// A UDP socket bound to localAddr (network order, 0 for any) and port (host
// order), address reuse on; RM_INVALID_SOCKET on failure.
RMsocket RMSocketOpenDgram(RMuint32 localAddr, RMuint16 port);
// Joins the group (dotted text) on the interface (network order, 0 any).
RMstatus RMSocketJoinMulticastSession(RMsocket socket, const char* group, RMuint32 interfaceAddr);
// True when the socket became readable within timeoutMs.
RMbool RMSocketSelect(RMsocket socket, RMuint32 timeoutMs);
// One datagram of at most size bytes; its length, or -1.
RMint32 RMSocketRecv(RMsocket socket, RMuint8* pBuffer, RMuint32 size);
// Asks a receive buffer of bytes for the socket: past the system's limit
// (net.core.rmem_max) where the process may (network administration
// capability), else up to that limit. Returns the buffer the socket got, in
// the same terms (the kernel holds twice that for its bookkeeping), or -1.
RMint32 RMSocketSetReceiveBuffer(RMsocket socket, RMuint32 bytes);
RMstatus RMSocketClose(RMsocket socket);
