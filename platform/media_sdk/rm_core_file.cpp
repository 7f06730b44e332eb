// RMcore files over stdio.
#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "platform/media_sdk/rm_core.h"

// Wraps a stdio stream in a heap-allocated handle and turns stdio results into RMstatus values.
// RMOpenFile creates the handle, the other calls borrow it, and RMCloseFile ends its life. Reads,
// writes and seeks share the stream's one position.
struct RMFileImpl {
    FILE* fp;
};

RMfile RMOpenFile(const char* name, RMfileOpenMode mode)
{
    if (name == nullptr) return nullptr;
    // "wb" creates or empties the file, while "r+b" needs an existing one and keeps its content.
    // Any other mode value reads.
    const char* how = mode == RM_FILE_OPEN_WRITE ? "wb" : mode == RM_FILE_OPEN_READ_WRITE ? "r+b" : "rb";
    FILE* fp = fopen(name, how);
    if (fp == nullptr) return nullptr;
    RMFileImpl* f = new (std::nothrow) RMFileImpl{fp};
    if (f == nullptr) fclose(fp);
    return f;
}

RMstatus RMCloseFile(RMfile file)
{
    if (file == nullptr) return RM_FATALINVALIDPOINTER;
    // fclose flushes buffered writes, so a late write error shows up here. The handle is gone even
    // when RM_ERROR is returned.
    int rc = fclose(file->fp);
    delete file;
    return rc == 0 ? RM_OK : RM_ERROR;
}

RMstatus RMReadFile(RMfile file, RMuint8* pBuffer, RMuint32 size, RMuint32* pRead)
{
    if (file == nullptr || pBuffer == nullptr || pRead == nullptr) return RM_FATALINVALIDPOINTER;
    *pRead = static_cast<RMuint32>(fread(pBuffer, 1, size, file->fp));
    // A short read succeeds: with 100 bytes left, asking for 188 gives RM_OK and 100, and the next
    // call gives RM_ERROR and 0, at end of file as on a read error.
    return *pRead > 0 || size == 0 ? RM_OK : RM_ERROR;
}

RMstatus RMWriteFile(RMfile file, const RMuint8* pBuffer, RMuint32 size, RMuint32* pWritten)
{
    if (file == nullptr || pBuffer == nullptr) return RM_FATALINVALIDPOINTER;
    RMuint32 n = static_cast<RMuint32>(fwrite(pBuffer, 1, size, file->fp));
    if (pWritten != nullptr) *pWritten = n;
    // Unlike a read, a partial write is an error; *pWritten still tells how much was accepted.
    return n == size ? RM_OK : RM_ERROR;
}

RMstatus RMSizeOfOpenFile(RMfile file, RMint64* pSize)
{
    if (file == nullptr || pSize == nullptr) return RM_FATALINVALIDPOINTER;
    struct stat st;
    if (fstat(fileno(file->fp), &st) != 0) return RM_ERROR;
    *pSize = st.st_size;
    return RM_OK;
}

RMstatus RMSeekFile(RMfile file, RMint64 offset, RMuint32 whence)
{
    if (file == nullptr) return RM_FATALINVALIDPOINTER;
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence > 2) return RM_INVALID_PARAMETER;
    return fseeko(file->fp, static_cast<off_t>(offset), kWhence[whence]) == 0 ? RM_OK : RM_ERROR;
}

RMstatus RMGetCurrentPositionOfFile(RMfile file, RMint64* pPosition)
{
    if (file == nullptr || pPosition == nullptr) return RM_FATALINVALIDPOINTER;
    off_t at = ftello(file->fp);
    if (at < 0) return RM_ERROR;
    *pPosition = at;
    return RM_OK;
}
