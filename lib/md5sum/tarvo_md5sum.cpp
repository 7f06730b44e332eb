#include "lib/md5sum/tarvo_md5sum.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/sys/sys.h"

#define TARVO_API __attribute__((visibility("default")))

namespace {

const size_t kSaltLen = 13;
const unsigned kHexLen = 32;

std::once_flag g_saltOnce;
bool g_saltOk = false;
char g_salt[kSaltLen];

// The salt is read once per process from the secrets file.
bool load_salt()
{
    std::call_once(g_saltOnce, [] {
        std::string salt;
        if (secret_get("md5_salt", &salt) != 0 || salt.size() != kSaltLen) {
            printf("Error:  md5_salt is missing or not %u bytes long\n", static_cast<unsigned>(kSaltLen));
            return;
        }
        memcpy(g_salt, salt.data(), kSaltLen);
        g_saltOk = true;
    });
    return g_saltOk;
}

class Md5 {
   public:
    Md5() : ctx_(EVP_MD_CTX_new()) { ok_ = ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr) == 1; }
    ~Md5() { EVP_MD_CTX_free(ctx_); }
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void update(const void* data, size_t len)
    {
        if (ok_ && len > 0) ok_ = EVP_DigestUpdate(ctx_, data, len) == 1;
    }
    // Zeroes outLen bytes of out and writes the hexadecimal digest and a NUL.
    bool finish(char* out, unsigned char outLen)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (!ok_ || EVP_DigestFinal_ex(ctx_, digest, &n) != 1 || n != kHexLen / 2) return false;
        static const char hex[] = "0123456789abcdef";
        memset(out, 0, outLen);
        for (unsigned i = 0; i < n; ++i) {
            out[2 * i] = hex[digest[i] >> 4];
            out[2 * i + 1] = hex[digest[i] & 0x0f];
        }
        return true;
    }

   private:
    EVP_MD_CTX* ctx_;
    bool ok_ = false;
};

}  // namespace

extern "C" TARVO_API int getTarvoStrMd5Sum(const char* first, const char* second, char* out, unsigned char outLen)
{
    if (first == nullptr || second == nullptr || out == nullptr || outLen < kHexLen + 1) return -1;
    if (!load_salt()) return -1;
    Md5 md5;
    md5.update(g_salt, kSaltLen);
    md5.update(second, strlen(second));
    md5.update(first, strlen(first));
    return md5.finish(out, outLen) ? 0 : -1;
}

extern "C" TARVO_API int gettArvoFileMd5Sum(const char* path, char* out, unsigned char outLen)
{
    if (path == nullptr || out == nullptr || outLen < kHexLen + 1) return -1;
    if (!load_salt()) return -1;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    Md5 md5;
    md5.update(g_salt, kSaltLen);
    char buf[1024];
    bool readError = false;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            md5.update(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            readError = true;  // a digest of part of the file would be wrong
            break;
        }
    }
    close(fd);
    if (readError) return -1;
    return md5.finish(out, outLen) ? 0 : -1;
}
