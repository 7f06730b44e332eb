// Auxiliary devices found on the network (panels and boxes that announce themselves).
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

std::mutex g_auxMutex;
tAuxDevsData gAuxDevicesData[CNT_AUX_DEV_MAX];

// Texts of the announcement may fill their field without a terminating zero:
// compare and test within the field only.
template <size_t N>
bool text_eq(const char (&a)[N], const char (&b)[N])
{
    return strncmp(a, b, N) == 0;
}

template <size_t N>
bool text_empty(const char (&a)[N])
{
    return a[0] == '\0';
}

// Index of the device's slot, else of the first free slot, else -1. Lock held.
int find_slot(const aux_dev_info_Typedef& info, bool allocate)
{
    // The whole table is searched for the device before a free slot is considered; otherwise a
    // known device behind a freed slot would be entered twice.
    for (unsigned i = 0; i < CNT_AUX_DEV_MAX; ++i) {
        const aux_dev_info_Typedef& s = gAuxDevicesData[i].aux_dev_info;
        if (text_eq(s.devId, info.devId) && text_eq(s.devName, info.devName)) return static_cast<int>(i);
    }
    if (!allocate) return -1;
    for (unsigned i = 0; i < CNT_AUX_DEV_MAX; ++i) {
        const aux_dev_info_Typedef& s = gAuxDevicesData[i].aux_dev_info;
        // A slot is free when both texts are empty, so the zero-initialised table starts out with
        // every slot free.
        if (text_empty(s.devId) && text_empty(s.devName)) return static_cast<int>(i);
    }
    return -1;
}

// Copies each text bounded by its field and always terminated.
template <size_t N>
void copy_text(char (&dst)[N], const char (&src)[N])
{
    // At most N - 1 characters are taken, so a text filling all 32 bytes loses its last one. The
    // rest of the field is zeroed, leaving no remains of a longer text.
    size_t n = strnlen(src, N - 1);
    memcpy(dst, src, n);
    memset(dst + n, 0, N - n);
}

// Adding and removing both go through this step, so an id cut to 31 characters on entry is cut the
// same way on removal and still matches.
aux_dev_info_Typedef normalized(const aux_dev_info_Typedef& in)
{
    aux_dev_info_Typedef out;
    copy_text(out.devName, in.devName);
    copy_text(out.devId, in.devId);
    copy_text(out.version, in.version);
    copy_text(out.platform, in.platform);
    return out;
}

}  // namespace

void set_aux_dev_info(const aux_dev_info_Typedef* pInfo)
{
    if (pInfo == nullptr) return;
    aux_dev_info_Typedef info = normalized(*pInfo);
    std::lock_guard<std::mutex> lock(g_auxMutex);
    int idx = find_slot(info, true);
    // When other devices hold all 32 slots, a new one is dropped without notice.
    if (idx < 0) return;
    // A repeated announcement finds its own slot, restarts the count and replaces the stored
    // version and platform.
    gAuxDevicesData[idx].timeouts = 0;
    gAuxDevicesData[idx].aux_dev_info = info;
}

void clear_aux_dev_info(const aux_dev_info_Typedef* pInfo)
{
    if (pInfo == nullptr) return;
    aux_dev_info_Typedef info = normalized(*pInfo);
    std::lock_guard<std::mutex> lock(g_auxMutex);
    // Without allocation an unknown device yields -1 and no slot is touched.
    int idx = find_slot(info, false);
    // Zeroing the id and name is what makes the slot free again for find_slot.
    if (idx >= 0) memset(&gAuxDevicesData[idx], 0, sizeof(gAuxDevicesData[idx]));
}

void cnt_reset_aux_dev_info_times(const char* pId)
{
    if (pId == nullptr) return;
    std::lock_guard<std::mutex> lock(g_auxMutex);
    // The id alone decides here, while find_slot also compares the name. The loop runs on after a
    // match because several slots may share an id under different names.
    for (auto& slot : gAuxDevicesData) {
        if (strncmp(slot.aux_dev_info.devId, pId, sizeof(slot.aux_dev_info.devId)) == 0) slot.timeouts = 0;
    }
}

void cnt_clear_all_aux_dev_info()
{
    std::lock_guard<std::mutex> lock(g_auxMutex);
    memset(gAuxDevicesData, 0, sizeof(gAuxDevicesData));
}

StoreGuard<aux_dev_info_Typedef> cnt_get_aux_dev_info_by_idx(uint8_t idx)
{
    // An empty guard answers both a bad index and an incomplete slot, so callers must test the
    // result before using it.
    if (idx >= CNT_AUX_DEV_MAX) return StoreGuard<aux_dev_info_Typedef>();
    StoreGuard<aux_dev_info_Typedef> g(&gAuxDevicesData[idx].aux_dev_info, g_auxMutex);
    // Stricter than find_slot: a device lacking a version or platform occupies a slot but is not
    // returned here.
    if (text_empty(g->devName) || text_empty(g->devId) || text_empty(g->version) || text_empty(g->platform)) {
        return StoreGuard<aux_dev_info_Typedef>();
    }
    return g;
}

uint8_t IsSupportVx70()
{
    std::lock_guard<std::mutex> lock(g_auxMutex);
    for (const auto& slot : gAuxDevicesData) {
        const aux_dev_info_Typedef& s = slot.aux_dev_info;
        if (text_empty(s.devId) && text_empty(s.devName)) continue;
        // The comparison includes the terminating zero, so "vx70" matches but "vx70a" does not.
        if (strncmp(s.devName, "vx70", sizeof(s.devName)) == 0) return 1;
    }
    return 0;
}
