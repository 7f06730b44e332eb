// The panel logo picture the server sends.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/lan/download_tool.h"
#include "app/cnt_ctrl_app/lan/panel_fw_push.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// Holds the number of the installed logo as four raw bytes in host order.
constexpr const char* kLogoSyncPath = "/opt/smp86xx/config/logoPicSync";
constexpr const char* kLogoNewPath = "/opt/smp86xx/config/logo_new.jpg";

// The stored value: 1 read (0 for an empty or missing file), 0 unreadable,
// -1 cannot be opened.
int read_sync(uint32_t* value)
{
    *value = 0;
    const long n = record_file_read(kLogoSyncPath, value, sizeof *value);
    if (n == RECORD_FILE_NO_OPEN) return -1;
    // A box that never had a logo counts as number 0, so any non-zero number from the server is
    // new to it.
    if (n == RECORD_FILE_MISSING || n == 0) return 1;
    // A file with fewer than four bytes is reported as unreadable; *value may then be partly
    // filled and must not be used.
    return n == static_cast<long>(sizeof *value) ? 1 : 0;
}

int store_sync(uint32_t value)
{
    return record_file_write(kLogoSyncPath, &value, sizeof value);
}

// The picture ends with FF D9 (the end of a JPEG picture); its size, or -1.
long checked_picture_size(const char* boardFile)
{
    const long size = record_file_size(boardFile);
    // Too short for the end marker, or no file at all; the offset size - 2 below would otherwise
    // go negative.
    if (size < 2) return -1;
    uint8_t tail[2] = {0, 0};
    // Reads just the last two bytes: for a 5000-byte file, those at 4998 and 4999. This catches a
    // download cut short; the rest of the picture is not examined.
    if (record_file_read(boardFile, tail, sizeof tail, static_cast<size_t>(size - 2)) != 2) return -1;
    return tail[0] == 0xFF && tail[1] == 0xD9 ? size : -1;
}

// Fetches the picture to a file beside the logo and moves it in only when it
// is whole. 1, or -1.
int download_logo(const std::string& given)
{
    std::string url;
    if (given.compare(0, 7, "http://") == 0) {
        if (given.size() <= DOWNLOAD_URL_MAX && DownloadPathAcceptable(given.c_str() + 6, given.size() - 6)) {
            url = given;
        }
    } else if (DownloadPathAcceptable(given.data(), given.size())) {
        // Anything without the http prefix is taken as a path on the download server.
        url = DownloadServerUrl(given);
    }
    // given may hold zero bytes, as it was built from a length. Such a text is refused, because
    // C-string functions would see only its first part.
    if (url.empty() || given.find('\0') != std::string::npos) {
        PrintErrorLine("logo picture download url is not invalid, url:%s\n", given.c_str());
        return -1;
    }
    const std::string fresh = board_path(kLogoNewPath);
    if (DownloadWithWget(url, kLogoNewPath, DOWNLOAD_LOGO_TIMEOUT_MS, "Logo picture upgrade command is:") != 0) {
        // Removes whatever part of the picture had arrived.
        unlink(fresh.c_str());
        return -1;
    }
    DownloadPrintFile(kLogoNewPath);
    const long size = checked_picture_size(kLogoNewPath);
    if (size < 0) {
        unlink(fresh.c_str());
        printf("logo picture download fail!!!\r\n");
        return -1;
    }
    const std::string logo = board_path(PANEL_LOGO_PIC_PATH);
    const std::string bak = board_path("/opt/smp86xx/config/logo_bak.jpg");
    struct stat st;
    // The current logo is kept as a backup until the new one is in place; on a box without a logo
    // there is nothing to set aside.
    if (stat(logo.c_str(), &st) == 0) rename(logo.c_str(), bak.c_str());
    if (rename(fresh.c_str(), logo.c_str()) != 0) {
        // Puts the previous picture back, so a failed move does not leave the panel without one.
        rename(bak.c_str(), logo.c_str());
        unlink(fresh.c_str());
        PrintErrorLine("FATAL Error! Can not open logo picture File\r");
        return -1;
    }
    // The size is announced only once the file bears its final name.
    setPanelLogoFileTotalSize(static_cast<uint32_t>(size));
    printf("logo picture download success:%ld!!!\r\n", size);
    return 1;
}

}  // namespace

uint32_t GetCntLogoSyncValue()
{
    uint32_t v = 0;
    const int r = read_sync(&v);
    if (r < 0) return 0;
    // Creates the file with a 0 when it is missing or empty. The size test keeps a file that
    // already holds 0 from being rewritten on every call.
    if (r > 0 && v == 0 && record_file_size(kLogoSyncPath) <= 0) store_sync(0);
    // An unreadable file gives 0 as well, so callers cannot tell it from a stored 0.
    return r > 0 ? v : 0;
}

int GetCntLogoPicTotalSize()
{
    const long size = record_file_size(PANEL_LOGO_PIC_PATH);
    if (size < 0) {
        PrintErrorLine("FATAL Error! Can not open logo picture File\r");
        return -1;
    }
    return static_cast<int>(size);
}

// Compares the server's number with the stored one and downloads only on a difference. Gives 1
// when the logo is current or newly installed, 0 when number 0 clears the stored value, and -1 on
// failure.
int procServerLogoPicUpgrade(uint32_t len, const char* dataP, uint32_t syncData)
{
    // dataP need not be terminated; exactly len bytes are taken.
    const std::string given = dataP != nullptr ? std::string(dataP, len) : std::string();
    printf("receive server logo picture upgrade url, sync value:%d, len:%ud, url info:%s\n", static_cast<int>(syncData),
           len, given.c_str());
    uint32_t stored = 0;
    const int r = read_sync(&stored);
    if (r < 0) {
        PrintErrorLine("FATAL Error! Can not open logoSync File\r");
        return -1;
    }
    if (r == 0) {
        PrintErrorLine("Warning! Can not read logoSync File\r");
        return -1;
    }
    int result = 0;
    if (stored == syncData) {
        // The number alone decides: a changed picture under the same number is not fetched.
        result = 1;
    } else if (syncData == 0) {
        // Only the number is reset; the picture file stays where it is.
        store_sync(0);
    } else {
        result = download_logo(given);
        // Leaves before the number is stored and the request flag is cleared, so the same request
        // downloads again next time.
        if (result < 0) return -1;
        // Written after the picture is in place. In the other order, a stop between the two steps
        // would mark a logo as installed that never arrived.
        store_sync(syncData);
    }
    setPanelLogoSyncValue(syncData);
    sys_state_set_req_logo_sync_flag(eOS_FALSE);
    return result;
}
