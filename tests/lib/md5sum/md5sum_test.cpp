// The signing library loaded with dlopen, as another process would load it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <string>

#include "tests/support/temp_board_root.h"

namespace {

using StrFn = int (*)(const char*, const char*, char*, unsigned char);
using FileFn = int (*)(const char*, char*, unsigned char);

struct Lib {
    void* handle = nullptr;
    StrFn str = nullptr;
    FileFn file = nullptr;
    Lib()
    {
        handle = dlopen(MD5SUM_LIB, RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            str = reinterpret_cast<StrFn>(dlsym(handle, "getTarvoStrMd5Sum"));
            file = reinterpret_cast<FileFn>(dlsym(handle, "gettArvoFileMd5Sum"));
        }
    }
    ~Lib()
    {
        if (handle != nullptr) dlclose(handle);
    }
};

std::string str_digest(Lib& lib, const char* a, const char* b)
{
    char out[33];
    if (lib.str(a, b, out, sizeof out) != 0) return "error";
    return std::string(out);
}

// Each case returns 0 or the number of the check that failed.
int golden_digests(const TempBoardRoot& root)
{
    root.write("/opt/smp86xx/config/secrets", "mqtt_user=x\nmd5_salt=TestSalt12345\n", 0600);
    Lib lib;
    if (lib.str == nullptr || lib.file == nullptr) return 10;
    struct Case {
        const char* first;
        const char* second;
        const char* digest;
    } cases[] = {
        {"a", "b", "c522bf03d9992d83ddbd0eb77eff22fe"},
        {"", "", "8fa7e41e2c4a878deb787af945a0faa6"},
        {"ab", "", "0fc18c91758de3d17f4d1084b9e11a9b"},
    };
    for (const auto& c : cases) {
        if (str_digest(lib, c.first, c.second) != c.digest) return 11;
    }
    // Swapping the strings changes the digest.
    if (str_digest(lib, "b", "a") == str_digest(lib, "a", "b")) return 12;

    root.write("/hello.txt", "hello\n");
    root.write("/empty.txt", "");
    char out[33];
    if (lib.file(root.at("/hello.txt").c_str(), out, 33) != 0) return 13;
    if (std::string(out) != "7e57f601ecff9c7c6bfbb528b1d825c7") return 14;
    // An empty file digests like the empty string pair.
    if (lib.file(root.at("/empty.txt").c_str(), out, 33) != 0) return 15;
    if (std::string(out) != "8fa7e41e2c4a878deb787af945a0faa6") return 16;
    return 0;
}

int bad_arguments(const TempBoardRoot& root)
{
    root.write("/opt/smp86xx/config/secrets", "md5_salt=TestSalt12345\n", 0600);
    root.write("/f.txt", "hello\n");
    Lib lib;
    if (lib.str == nullptr) return 10;
    char out[40];
    memset(out, 'x', sizeof out);
    if (lib.str("a", "b", out, 32) != -1) return 11;
    if (lib.file(root.at("/f.txt").c_str(), out, 32) != -1) return 12;
    for (char c : out)
        if (c != 'x') return 13;  // left untouched
    if (lib.str(nullptr, "b", out, 33) != -1 || lib.str("a", nullptr, out, 33) != -1 ||
        lib.str("a", "b", nullptr, 33) != -1)
        return 14;
    if (lib.file(nullptr, out, 33) != -1) return 15;
    if (lib.file(root.at("/missing").c_str(), out, 33) != -1) return 16;
    // A read error (a folder opens but cannot be read) is not a digest.
    if (lib.file(root.path().c_str(), out, 33) != -1) return 17;
    // 33 bytes: 32 characters and a NUL.
    memset(out, 'x', sizeof out);
    if (lib.str("a", "b", out, 33) != 0 || out[32] != '\0' || strlen(out) != 32 || out[33] != 'x') return 18;
    return 0;
}

int salt_refused(const TempBoardRoot& root, const char* secrets)
{
    if (*secrets != '\0') root.write("/opt/smp86xx/config/secrets", secrets, 0600);
    root.write("/f.txt", "hello\n");
    Lib lib;
    if (lib.str == nullptr) return 10;
    char out[33];
    if (lib.str("a", "b", out, 33) != -1) return 11;
    if (lib.file(root.at("/f.txt").c_str(), out, 33) != -1) return 12;
    return 0;
}

}  // namespace

// The salt is read once per process, so each case runs in a child process.
TEST(Md5Sum, StringAndFileDigestsMatchGoldenValues)
{
    TempBoardRoot root;
    EXPECT_EXIT(_exit(golden_digests(root)), ::testing::ExitedWithCode(0), "");
}

TEST(Md5Sum, BadArgumentsAndUnreadableFilesGiveMinusOne)
{
    TempBoardRoot root;
    EXPECT_EXIT(_exit(bad_arguments(root)), ::testing::ExitedWithCode(0), "");
}

TEST(Md5Sum, MissingOrMisSizedSaltDisablesBothDigests)
{
    for (const char* s : {"", "md5_salt=Short\n", "md5_salt=TestSalt123456\n"}) {
        TempBoardRoot root;
        EXPECT_EXIT(_exit(salt_refused(root, s)), ::testing::ExitedWithCode(0), "") << "secrets: " << s;
    }
}
