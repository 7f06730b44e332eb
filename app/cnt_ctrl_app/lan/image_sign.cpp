/*
 * Decides whether an image file may be installed and reduces it to the bare image. The file is
 * read from its end backwards: the trailer gives the signature and the signed length, the
 * signature is checked over that length, and only then is the kind read from the end of the signed
 * bytes and compared with the wanted one. Cutting the file is the last step, so each earlier
 * refusal leaves it as it was. Reads go by absolute offset, so the descriptor's file position
 * plays no part.
 */
#include "app/cnt_ctrl_app/lan/image_sign.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

constexpr size_t kMagicLen = 8;
constexpr size_t kTrailerLen = kMagicLen + 4;
// A DER ECDSA P-256 signature is at most 72 bytes.
constexpr uint32_t kMaxSigLen = 80;
constexpr size_t kBlock = 65536;
// The kind's name: 1 to 16 of a-z, 0-9 and '-'.
constexpr size_t kMaxKindLen = 16;

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

EVP_PKEY* load_key()
{
    std::unique_ptr<FILE, FileCloser> f(fopen(board_path(UPGRADE_PUB_KEY_PATH).c_str(), "re"));
    if (!f) return nullptr;
    return PEM_read_PUBKEY(f.get(), nullptr, nullptr, nullptr);
}

// A short read counts as a failure, so callers use the buffer only when all len bytes arrived.
bool read_at(int fd, void* buf, size_t len, off_t ofs)
{
    return pread(fd, buf, len, ofs) == static_cast<ssize_t>(len);
}

// The signed length (bytes before the signature) and the signature; false
// when the trailer is missing or malformed.
bool read_trailer(int fd, off_t size, off_t* signedLen, std::vector<uint8_t>* sig)
{
    // This keeps the trailer's offset from going negative on a tiny file.
    if (size < static_cast<off_t>(kTrailerLen)) return false;
    uint8_t tail[kTrailerLen];
    if (!read_at(fd, tail, sizeof tail, size - static_cast<off_t>(kTrailerLen))) return false;
    if (memcmp(tail + 4, UPGRADE_SIGN_MAGIC, kMagicLen) != 0) return false;
    const uint32_t sigLen = static_cast<uint32_t>(tail[0]) | static_cast<uint32_t>(tail[1]) << 8 |
                            static_cast<uint32_t>(tail[2]) << 16 | static_cast<uint32_t>(tail[3]) << 24;
    // The bound of 80 comes first, so the sum cannot overflow and the resize below stays small
    // whatever the file claims. With a 1000-byte file and length bytes 47 00 00 00 (hex), the
    // signature has 71 bytes and the signed length is 1000 - 12 - 71 = 917.
    if (sigLen == 0 || sigLen > kMaxSigLen || static_cast<off_t>(sigLen + kTrailerLen) > size) return false;
    *signedLen = size - static_cast<off_t>(kTrailerLen) - static_cast<off_t>(sigLen);
    sig->resize(sigLen);
    return read_at(fd, sig->data(), sigLen, *signedLen);
}

// Feeds the signed bytes to the digest in blocks of up to 64 KB, so memory use does not grow with
// the image. A read error part way fails the check.
bool verify(int fd, off_t signedLen, const std::vector<uint8_t>& sig, EVP_PKEY* key)
{
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1) return false;
    std::vector<uint8_t> buf(kBlock);
    for (off_t ofs = 0; ofs < signedLen;) {
        const size_t n = static_cast<size_t>(std::min<off_t>(signedLen - ofs, static_cast<off_t>(kBlock)));
        if (!read_at(fd, buf.data(), n, ofs)) return false;
        if (EVP_DigestVerifyUpdate(ctx.get(), buf.data(), n) != 1) return false;
        ofs += static_cast<off_t>(n);
    }
    // OpenSSL reports a mismatch as 0 and other errors possibly as a negative value, so only 1 may
    // count as success.
    return EVP_DigestVerifyFinal(ctx.get(), sig.data(), sig.size()) == 1;
}

bool kind_char(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The kind named at the end of the signed bytes and where the image ends;
// false when they end with no kind.
bool read_kind(int fd, off_t signedLen, std::string* kind, off_t* imageLen)
{
    uint8_t tail[kMaxKindLen + 1 + kMagicLen];
    // The longest possible ending is 16 + 1 + 8 = 25 bytes; a shorter signed part is read whole.
    // The least that can hold a kind is 10 bytes: one letter, the length byte and the magic.
    const size_t n = static_cast<size_t>(std::min<off_t>(signedLen, static_cast<off_t>(sizeof tail)));
    if (n < 1 + 1 + kMagicLen || !read_at(fd, tail, n, signedLen - static_cast<off_t>(n))) return false;
    if (memcmp(tail + n - kMagicLen, UPGRADE_KIND_MAGIC, kMagicLen) != 0) return false;
    const size_t len = tail[n - kMagicLen - 1];
    // Comparing with n keeps the name's start inside the bytes really read. For "app" in a full
    // 25-byte tail, the length byte is tail[16], the name starts at tail[13], and a signed length
    // of 917 gives an image of 917 - 12 = 905 bytes.
    if (len == 0 || len > kMaxKindLen || len + 1 + kMagicLen > n) return false;
    const uint8_t* p = tail + n - kMagicLen - 1 - len;
    if (!std::all_of(p, p + len, kind_char)) return false;
    kind->assign(reinterpret_cast<const char*>(p), len);
    *imageLen = signedLen - static_cast<off_t>(len + 1 + kMagicLen);
    return true;
}

}  // namespace

const char* ImageKindName(ImageKind kind)
{
    return kind == ImageKind::Kernel ? "kernel" : "app";
}

// The caller keeps ownership of the descriptor, which must be writable for the final cut. Without
// a readable key the answer is false, so a board that has no key installs nothing.
bool VerifyAndStripImageFd(int fd, const std::string& name, ImageKind kind)
{
    std::unique_ptr<EVP_PKEY, KeyFree> key(load_key());
    if (!key) {
        PrintErrorLine("no upgrade key %s, nothing is installed\n", UPGRADE_PUB_KEY_PATH);
        return false;
    }
    struct stat st;
    off_t signedLen = 0;
    std::vector<uint8_t> sig;
    if (fstat(fd, &st) != 0 || !read_trailer(fd, st.st_size, &signedLen, &sig)) {
        PrintErrorLine("image %s carries no signature, nothing is installed\n", name.c_str());
        return false;
    }
    if (!verify(fd, signedLen, sig, key.get())) {
        PrintErrorLine("image %s fails its signature check, nothing is installed\n", name.c_str());
        return false;
    }
    // The kind is read only after the signature has held, because until then its bytes could be
    // anything.
    std::string signedKind;
    off_t imageLen = 0;
    if (!read_kind(fd, signedLen, &signedKind, &imageLen)) {
        PrintErrorLine("image %s is signed without a kind, nothing is installed\n", name.c_str());
        return false;
    }
    if (signedKind != ImageKindName(kind)) {
        PrintErrorLine("image %s is signed as %s, not as %s, nothing is installed\n", name.c_str(), signedKind.c_str(),
                       ImageKindName(kind));
        return false;
    }
    // One cut at imageLen removes the kind, the signature and both magics together.
    if (ftruncate(fd, imageLen) != 0) {
        PrintErrorLine("image %s cannot be cut to its bytes, nothing is installed\n", name.c_str());
        return false;
    }
    return true;
}

bool VerifyAndStripImage(const std::string& hostPath, ImageKind kind)
{
    const int fd = open(hostPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        PrintErrorLine("can't open file:%s\n", hostPath.c_str());
        return false;
    }
    const bool ok = VerifyAndStripImageFd(fd, hostPath, kind);
    close(fd);
    return ok;
}
