/*
 * Opens an upgrade container, checks it in full before use, and copies one image out of it.
 * InitAndLoadUpgradeFile has to succeed first: it validates the header and the descriptions
 * through load_header and leaves the open descriptor in the header, which the lookup and the copy
 * rely on. ResetUpgradeFileHeader ends that use, after which a lookup is refused. Reads go by
 * absolute offset, so no step depends on a current file position.
 */
#include "app/cnt_ctrl_app/lan/upgrade_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

constexpr size_t kCopyBlock = 60000;

uint32_t get_le32(const uint8_t* p)
{
    // Each byte is widened before its shift, since p[3] << 24 on a promoted int would overflow
    // from 0x80 up. The bytes 01 00 06 08 give 0x08060001.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool read_full(int fd, uint8_t* buf, size_t len, off_t ofs)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = pread(fd, buf + done, len - done, ofs + static_cast<off_t>(done));
        // Zero means end of file, so a file too short for the requested range fails here instead
        // of looping forever.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool write_full(int fd, const uint8_t* buf, size_t len)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = write(fd, buf + done, len - done);
        // A short write is continued from done; a zero return counts as a failure so that the loop
        // cannot spin.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Checks the header bytes and the descriptions; the error lines of a refusal.
bool load_header(UpgradeFileHeader* h, int fd, uint64_t fileSize)
{
    uint8_t head[UPGRADE_HEADER_LEN];
    if (!read_full(fd, head, sizeof head, 0)) {
        PrintErrorLine("Read upgrade file header fail, can't upgrade");
        return false;
    }
    if (memcmp(head, UPGRADE_FILE_MAGIC, 8) != 0) {
        PrintErrorLine("The magic number is not expected, stop upgrade");
        return false;
    }
    const uint8_t count = head[8];
    if (count == 0 || count > UPGRADE_FILE_MAX) {
        PrintErrorLine("The file number is not expected, stop upgrade");
        return false;
    }
    h->fileNumber = count;
    h->totalLength = get_le32(head + 12);
    printf("upgradeFileHeader.fileNumber:%d, upgradeFileHeader.totalLength:%u\n", count, h->totalLength);
    // The stated total must equal the real size exactly: a truncated file and one with extra bytes
    // are both refused.
    if (h->totalLength != fileSize) {
        PrintErrorLine("The file length is not expected, stop upgrade, totolLength:%u, fileLen:%llu\n", h->totalLength,
                       static_cast<unsigned long long>(fileSize));
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t d[UPGRADE_DESCR_LEN];
        // Description i starts at 16 + 16 * i, so the first lies at 16 and the third at 48.
        if (!read_full(fd, d, sizeof d, static_cast<off_t>(UPGRADE_HEADER_LEN + i * UPGRADE_DESCR_LEN))) {
            PrintErrorLine("Read upgrade file description fail, can't upgrade");
            return false;
        }
        const FileDescription fd16 = ParseFileDescription(d);
        // The sum is made in 64 bits. In 32 bits, offset 0xFFFFFFF0 with length 0x20 would wrap to
        // 0x10 and pass the test.
        if (static_cast<uint64_t>(fd16.offset) + fd16.length > fileSize) {
            PrintErrorLine("upgrade file %d lies past the end, stop upgrade", i);
            return false;
        }
        h->fileDescriptions[i] = fd16;
    }
    return true;
}

}  // namespace

FileDescription ParseFileDescription(const uint8_t* p)
{
    FileDescription d;
    d.fwType = p[0];
    d.platform = p[1];
    d.resv1 = p[2];
    d.resv2 = p[3];
    d.version = get_le32(p + 4);
    d.length = get_le32(p + 8);
    d.offset = get_le32(p + 12);
    return d;
}

void ResetUpgradeFileHeader(UpgradeFileHeader* fileHeaderP)
{
    if (fileHeaderP == nullptr) return;
    // Descriptor 0 counts as "none", so a header that is already zeroed can be reset again without
    // closing anything.
    if (fileHeaderP->fileFd > 0) close(fileHeaderP->fileFd);
    memset(fileHeaderP, 0, sizeof *fileHeaderP);
}

eOsBool InitAndLoadUpgradeFile(UpgradeFileHeader* fileHeaderP, const char* fileName)
{
    // The old value is overwritten, not closed: a header that still holds an open container must
    // be reset before it is loaded again.
    fileHeaderP->fileFd = -1;
    const int fd = open(board_path(fileName).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Only a regular file will do, because st_size is compared with the stated total length.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        PrintErrorLine("Error, cannot open %s for reading.\n", fileName);
        return eOS_FALSE;
    }
    if (!load_header(fileHeaderP, fd, static_cast<uint64_t>(st.st_size))) {
        close(fd);
        // load_header may have filled part of the header before it refused; a count of 0 keeps
        // lookups away from those entries.
        fileHeaderP->fileNumber = 0;
        return eOS_FALSE;
    }
    fileHeaderP->fileFd = fd;
    return eOS_TRUE;
}

const FileDescription* getUpgradeDescrptByFwAndPlatType(uint8_t fwType, uint8_t platType,
                                                        const UpgradeFileHeader* fileHeader)
{
    if (fileHeader == nullptr || fileHeader->fileFd <= 0 || fileHeader->fileNumber == 0) {
        PrintErrorLine("fileHeader info is not invalid");
        return nullptr;
    }
    for (uint16_t i = 0; i < fileHeader->fileNumber && i < UPGRADE_FILE_MAX; ++i) {
        const FileDescription* d = &fileHeader->fileDescriptions[i];
        // The result points into the header itself, so it must not be used after a reset or a new
        // load.
        if (d->fwType == fwType && d->platform == platType) return d;
    }
    PrintErrorLine("cant find upgrade version!!!!!!!!!");
    return nullptr;
}

eOsBool GetCentAppFwTarFileFromDownloadFile(const UpgradeFileHeader* fileHeader, int outFd)
{
    const FileDescription* d = getUpgradeDescrptByFwAndPlatType(eFW_TYPE_APP, eFW_PLATFORM_SIGMA, fileHeader);
    if (d == nullptr) return eOS_FALSE;
    // Only equality is refused; an older version is copied like a newer one.
    if (d->version == CNT_APP_VERSION) {
        PrintErrorLine("the required version:%x is same as current version, no need to upgrade\n", d->version);
        return eOS_FALSE;
    }
    std::vector<uint8_t> buf(kCopyBlock);
    bool ok = outFd >= 0;
    // An image of 130000 bytes goes out as 60000, 60000 and 10000. A failure ends the loop and
    // leaves the blocks already written in outFd.
    for (uint32_t done = 0; ok && done < d->length;) {
        const size_t n = d->length - done < kCopyBlock ? d->length - done : kCopyBlock;
        ok = read_full(fileHeader->fileFd, buf.data(), n, static_cast<off_t>(d->offset) + done) &&
             write_full(outFd, buf.data(), n);
        done += static_cast<uint32_t>(n);
    }
    if (!ok) PrintErrorLine("can't copy the application image to %s\n", UPGRADE_APP_TGZ_STEM);
    return ok ? eOS_TRUE : eOS_FALSE;
}
