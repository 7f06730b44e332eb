/*
 * Replaces the web password file, either with a copy of the default one or with a line built from
 * a new password. Both ways prepare the whole content in memory first and hand it over in a single
 * replace call, so a failed read, salt or hash leaves the current file alone.
 */
#include "app/cnt_ctrl_app/lan/web_passwd.h"

#include <crypt.h>
#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"

namespace {

const char* const kDefaultPasswdFile = "/opt/smp86xx/usr/etc/boa/default.passwd";
// /etc/boa is a link to this folder; the write goes to the real file.
const char* const kWebPasswdRealFile = "/opt/smp86xx/usr/etc/boa/www.passwd";
constexpr mode_t kPasswdMode = 0600;
constexpr size_t kPasswdUsedLen = 32;
const char kItoa64[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool random_salt(char salt[3])
{
    uint16_t r = 0;
    if (getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) return false;
    // Six bits pick one of 64 characters, so each is equally likely. r = 0x0FC1 gives index 1 and
    // then 63, the salt "/z".
    salt[0] = kItoa64[r & 63];
    salt[1] = kItoa64[(r >> 6) & 63];
    salt[2] = '\0';
    return true;
}

}  // namespace

int RestoreDefaultWebPasswd()
{
    const long size = record_file_size(kDefaultPasswdFile);
    if (size < 0) {
        PrintErrorLine("Error, cannot open %s for reading.\n", kDefaultPasswdFile);
        return -1;
    }
    std::vector<uint8_t> buf(static_cast<size_t>(size));
    const long n = record_file_read(kDefaultPasswdFile, buf.data(), buf.size());
    // A read shorter than the size found before is refused too, so a partial default file is not
    // installed.
    if (n != size || record_file_replace(kWebPasswdRealFile, buf.data(), buf.size(), kPasswdMode) != 0) {
        PrintErrorLine("Error, cannot open %s for writing.\n", kWebPasswdRealFile);
        return -1;
    }
    return 0;
}

void procResetWebPasswdCmd(const tSvcResetPasswdMsg* resetPasswdCtrlP)
{
    if (resetPasswdCtrlP == nullptr) return;
    // The field may fill its array with no terminator, so the length is bounded by the array and
    // by 32 characters.
    const std::string password(
        resetPasswdCtrlP->password,
        strnlen(resetPasswdCtrlP->password, std::min(kPasswdUsedLen, sizeof resetPasswdCtrlP->password)));
    if (password.empty()) {
        printf("server reset passwd\n");
        RestoreDefaultWebPasswd();
        return;
    }
    printf("server change passwd\n");
    char salt[3];
    if (!random_salt(salt)) {
        PrintErrorLine("change passwd failed!!!\n");
        return;
    }
    // crypt_data is many kilobytes large and is kept off the stack; it must be zeroed before the
    // first crypt_r call.
    auto data = std::make_unique<crypt_data>();
    memset(data.get(), 0, sizeof *data);
    const char* hash = crypt_r(password.c_str(), salt, data.get());
    // crypt_r can report failure by null or by a string starting with '*', which must not be
    // stored as a hash.
    if (hash == nullptr || hash[0] == '*') {
        PrintErrorLine("change passwd failed!!!\n");
        return;
    }
    const std::string line = std::string("admin:") + hash + "\n";
    if (record_file_replace(kWebPasswdRealFile, line.data(), line.size(), kPasswdMode) != 0) {
        PrintErrorLine("change passwd failed!!!\n");
    }
}
