// A board root for the upgrade: a signing key whose public half the board
// trusts, containers, packages and signed images built on the fly.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/lan/image_sign.h"
#include "platform/sys/sys.h"
#include "tests/support/temp_board_root.h"

using Bytes = std::vector<uint8_t>;

// Without CC_SOURCE_DIR the result is ".", so the signing script is then found only when the tests
// run from the top of the source tree.
inline std::string source_dir()
{
    const char* top = getenv("CC_SOURCE_DIR");
    return top != nullptr ? top : ".";
}

// Shifts instead of copying memory, so the order does not depend on the host: 0x01020304 is
// appended as 04 03 02 01.
inline void put_le32(Bytes* b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Image {
    uint8_t type;
    uint8_t platform;
    uint32_t version;
    std::string bytes;
};

// A container of the images; count and total length as given when set.
inline std::string make_container(const std::vector<Image>& images, int count = -1, long total = -1)
{
    // The payload starts right after a 16-byte header and 16 bytes for each image: at 48 for two
    // images.
    const size_t head = 16 + 16 * images.size();
    Bytes out(head, 0);
    std::string body;
    Bytes descr;
    for (const auto& im : images) {
        descr.push_back(im.type);
        descr.push_back(im.platform);
        descr.push_back(0);
        descr.push_back(0);
        put_le32(&descr, im.version);
        put_le32(&descr, static_cast<uint32_t>(im.bytes.size()));
        // Offsets count from the start of the container. It is taken before the bytes are
        // appended: two images of 10 bytes each get 48 and 58.
        put_le32(&descr, static_cast<uint32_t>(head + body.size()));
        body += im.bytes;
    }
    memcpy(out.data(), "tArvoFiw", 8);
    // An override changes this byte alone; the descriptors still follow the images, so a test can
    // make the two disagree. Zero is a real override, as only a negative value asks for the
    // derived count.
    out[8] = static_cast<uint8_t>(count >= 0 ? count : static_cast<int>(images.size()));
    const uint32_t len = static_cast<uint32_t>(total >= 0 ? total : static_cast<long>(head + body.size()));
    for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<uint8_t>(len >> (8 * i));
    memcpy(out.data() + 16, descr.data(), descr.size());
    return std::string(out.begin(), out.end()) + body;
}

// Works with host files named after the board root plus a suffix. They lie beside the root, not in
// it, so they never show up in tree(), and each has to be removed by hand. openssl, bash and tar
// must be on the machine.
class UpgradeRoot {
   public:
    UpgradeRoot()
    {
        key_ = root_.path() + ".key.pem";
        EXPECT_EQ(run({"openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", key_}), 0);
        // The folder has to exist before openssl writes the public key, since openssl creates no
        // folders.
        board_mkdirs("/opt/smp86xx/config");
        EXPECT_EQ(
            run({"openssl", "ec", "-in", key_, "-pubout", "-out", root_.at("/opt/smp86xx/config/upgrade_pub.pem")}), 0);
        board_mkdirs("/tmp");
        board_mkdirs("/run");
    }
    ~UpgradeRoot() { unlink(key_.c_str()); }
    TempBoardRoot& root() { return root_; }
    static int run(const std::vector<std::string>& argv)
    {
        std::string out;
        return proc_run(argv, &out, 60000);
    }
    // The bytes signed with the trusted key as kind ("app", "kernel").
    std::string sign(const std::string& kind, const std::string& bytes)
    {
        // The script works on files, so the bytes go out and come back through the disk. If it
        // fails, the expectation is recorded and the caller still gets a string.
        const std::string in = root_.path() + ".img";
        write(in, bytes);
        EXPECT_EQ(run({"bash", source_dir() + "/scripts/sign_image.sh", key_, kind, in, in + ".signed"}), 0);
        const std::string out = read(in + ".signed");
        unlink(in.c_str());
        unlink((in + ".signed").c_str());
        return out;
    }
    // The bytes signed without a kind: the signature, its length and the
    // magic right after them.
    std::string sign_without_kind(const std::string& bytes)
    {
        const std::string in = root_.path() + ".img";
        write(in, bytes);
        EXPECT_EQ(run({"openssl", "dgst", "-sha256", "-sign", key_, "-out", in + ".sig", in}), 0);
        const std::string sig = read(in + ".sig");
        unlink(in.c_str());
        unlink((in + ".sig").c_str());
        Bytes len;
        // An ECDSA signature in DER form varies in length by a few bytes, so the length is
        // measured from the file.
        put_le32(&len, static_cast<uint32_t>(sig.size()));
        return bytes + sig + std::string(len.begin(), len.end()) + UPGRADE_SIGN_MAGIC;
    }
    // A gzip tar archive made by running tar in a folder laid out by lay.
    template <typename F>
    std::string package(F lay, const std::vector<std::string>& members = {"smp86xx"})
    {
        const std::string dir = root_.path() + ".pkg";
        // Clears what an interrupted run may have left, or old files would get into the archive.
        run({"rm", "-rf", dir});
        mkdir(dir.c_str(), 0755);
        // lay gets the host path and has to create every name in members, or tar fails.
        lay(dir);
        std::vector<std::string> argv = {"tar", "-czf", dir + ".tgz", "-C", dir};
        argv.insert(argv.end(), members.begin(), members.end());
        EXPECT_EQ(run(argv), 0);
        const std::string out = read(dir + ".tgz");
        run({"rm", "-rf", dir, dir + ".tgz"});
        return out;
    }
    // Every file under a board folder with its bytes and mode ("path mode bytes").
    std::string tree(const std::string& abs)
    {
        std::string out;
        // The path arrives as $0 and so needs no quoting inside the script. Sorting makes two
        // listings comparable as strings whatever the folder order; contents enter as md5 sums.
        // With -r, md5sum is not started for a tree without files, where it would read standard
        // input.
        EXPECT_EQ(
            proc_run({"sh", "-c",
                      "cd \"$0\" && find . -printf '%p %m %y %l\\n' | sort && find . -type f | sort | xargs -r md5sum",
                      root_.at(abs)},
                     &out, 20000),
            0);
        return out;
    }

   private:
    static void write(const std::string& path, const std::string& bytes)
    {
        FILE* f = fopen(path.c_str(), "wb");
        if (f == nullptr) return;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    static std::string read(const std::string& path)
    {
        // A file that cannot be opened gives the same empty string as an empty file.
        std::string out;
        FILE* g = fopen(path.c_str(), "rb");
        char buf[65536];
        size_t n;
        while (g != nullptr && (n = fread(buf, 1, sizeof buf, g)) > 0) out.append(buf, n);
        if (g != nullptr) fclose(g);
        return out;
    }
    TempBoardRoot root_;
    std::string key_;
};
