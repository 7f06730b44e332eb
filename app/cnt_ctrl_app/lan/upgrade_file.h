// The upgrade container: a 16-byte header ("tArvoFiw", file count, total
// length), 16-byte file descriptions, then the images; little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vos/vos.h"

typedef enum : uint8_t {
    eFW_TYPE_KERNEL = 80,
    eFW_TYPE_APP = 81,
    eFW_TYPE_PANEL = 160,
    eFW_TYPE_AIR_CONDION_AND_POWER_CONTROLLER = 161,
    eFW_TYPE_KT593 = 162,
    eFW_TYPE_QM_61 = 163,
    eFW_TYPE_WIRELESS_CLOCK = 164,
    eFW_TYPE_DECODE_BOARD = 165,
    eFW_TYPE_INVALID = 255,
} eFw_Type;

typedef enum : uint8_t {
    eFW_PLATFORM_LPC3250 = 80,
    eFW_PLATFORM_SIGMA = 81,
    eFW_PLATFORM_STM32F050 = 160,
    eFW_PLATFORM_STM32F051 = 161,
    eFW_PLATFORM_STM32F1 = 162,
    eFW_PLATFORM_STM32F2 = 163,
    eFW_PLATFORM_STM32F4 = 164,
    eFW_PLATFORM_INVALID = 255,
} eFw_Platform_Type;

// The running application's version (8.6.0.1).
constexpr uint32_t CNT_APP_VERSION = 0x08060001;
constexpr uint16_t UPGRADE_FILE_MAX = 10;
constexpr size_t UPGRADE_HEADER_LEN = 16;
constexpr size_t UPGRADE_DESCR_LEN = 16;
constexpr char UPGRADE_FILE_MAGIC[] = "tArvoFiw";

// Name stems of the downloaded files (each download is a file of its own,
// see private_file.h).
constexpr const char* UPGRADE_APP_DOWNLOAD_STEM = "upgrade_app.bin";
constexpr const char* UPGRADE_APP_TGZ_STEM = "smp86xx.tgz";
constexpr const char* UPGRADE_KERNEL_STEM = "vmlinux.gz";
constexpr const char* PANEL_UPGRADE_FILE_PATH = "/opt/smp86xx/usr/bin/panel_upgrade.bin";

struct FileDescription {
    uint8_t fwType;
    uint8_t platform;
    uint8_t resv1;
    uint8_t resv2;
    uint32_t version;
    uint32_t length;
    uint32_t offset;
};

struct UpgradeFileHeader {
    int fileFd;
    uint16_t fileNumber;
    uint16_t resv;
    uint32_t totalLength;
    FileDescription fileDescriptions[UPGRADE_FILE_MAX];
};

// Reads one description from its 16 file bytes.
FileDescription ParseFileDescription(const uint8_t* p);

// Opens and checks the container at a board path and fills the header; the
// container stays open in fileFd. Every image must lie inside the file.
eOsBool InitAndLoadUpgradeFile(UpgradeFileHeader* fileHeaderP, const char* fileName);
// The first description with both codes, or null (after an error line).
const FileDescription* getUpgradeDescrptByFwAndPlatType(uint8_t fwType, uint8_t platType,
                                                        const UpgradeFileHeader* fileHeader);
// Closes the container and zeroes the header.
void ResetUpgradeFileHeader(UpgradeFileHeader* fileHeaderP);
// Writes the application image (type 81, platform 81) to outFd, an empty file
// of the caller's own; refused when its version is the running one.
eOsBool GetCentAppFwTarFileFromDownloadFile(const UpgradeFileHeader* fileHeader, int outFd);
