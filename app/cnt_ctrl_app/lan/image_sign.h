// Authenticity of installable images: an image ends with a DER ECDSA P-256
// signature over the bytes before it, the signature's length (u32
// little-endian) and the eight bytes "tArvoSgn".
#pragma once

#include <cstdint>
#include <string>

// The public key (PEM) images are checked against (board path).
constexpr const char* UPGRADE_PUB_KEY_PATH = "/opt/smp86xx/config/upgrade_pub.pem";
constexpr const char UPGRADE_SIGN_MAGIC[] = "tArvoSgn";

// Verifies the image file at a host path against the board's public key and,
// when the signature holds, cuts the signature block off the file. True when
// verified and cut; otherwise prints one "Error:  " line and leaves the file.
bool VerifyAndStripImage(const std::string& hostPath);
// The same through an open descriptor (read and write) of the image; name is
// for the error line.
bool VerifyAndStripImageFd(int fd, const std::string& name);
