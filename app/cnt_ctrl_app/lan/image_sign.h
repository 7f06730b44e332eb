// Authenticity of installable images. A signed image is
//
//   IMAGE | KIND | KIND's length (u8) | "tArvoKnd" | SIG | SIG's length (u32 LE) | "tArvoSgn"
//
// where SIG is a DER ECDSA P-256/SHA-256 signature over every byte before it
// and KIND names what the image is: "app" (an application package, also the
// application image of an upgrade container) or "kernel" (a kernel image).
// The kind is signed with the bytes, so an image signed as one kind never
// passes as another; an image signed without a kind (SIG right after IMAGE)
// is refused. scripts/sign_image.sh KEY.pem KIND IMAGE [OUT] makes them.
#pragma once

#include <cstdint>
#include <string>

// The public key (PEM) images are checked against (board path).
constexpr const char* UPGRADE_PUB_KEY_PATH = "/opt/smp86xx/config/upgrade_pub.pem";
constexpr const char UPGRADE_SIGN_MAGIC[] = "tArvoSgn";
constexpr const char UPGRADE_KIND_MAGIC[] = "tArvoKnd";

enum class ImageKind : uint8_t { App, Kernel };

// The kind's name in the signed bytes.
const char* ImageKindName(ImageKind kind);

// Verifies the image file at a host path against the board's public key and,
// when the signature holds and names kind, cuts the kind and signature off
// the file. True when verified and cut; otherwise prints one "Error:  " line
// and leaves the file.
bool VerifyAndStripImage(const std::string& hostPath, ImageKind kind);
// The same through an open descriptor (read and write) of the image; name is
// for the error line.
bool VerifyAndStripImageFd(int fd, const std::string& name, ImageKind kind);
