// The library's record of the demultiplexing audio decoder's profile and of
// the playbacks' custom PID filters.
#include "platform/media_sdk/demux_sim.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/media_sdk/sdk_internal.h"

namespace {

// Keeps one process-wide record, guarded by a single mutex, of the open audio profile and of each
// playback's custom PID filters. The RMLibPlay calls validate and add filters, and sections are
// then attached by the index a filter got at creation. The sdk functions set or drop the records,
// and the media_sdk_sim functions hand out copies, so a reader holds no reference into the guarded
// state.
struct State {
    std::mutex mutex;
    bool audioOpen = false;
    RMLibPlayAudioProfile audio = {};
    std::map<const RMLibPlayHandle*, std::vector<media_sdk_sim::CustomPIDFilter>> custom;
};

State& state()
{
    // Allocated once and never freed, so it stays usable by code that runs during static
    // destruction.
    static State* s = new State;
    return *s;
}

}  // namespace

RMstatus RMLibPlayCreateCustomPIDFilter(struct RMLibPlayHandle* pHandle, const struct RMFPCustomPIDParameters* pParams,
                                        RMuint32* pIndex)
{
    if (pHandle == nullptr || pParams == nullptr || pIndex == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMLibPlayCreateCustomPIDFilter", std::to_string(pParams->PID));
    RMstatus st = sdk::fault("RMLibPlayCreateCustomPIDFilter");
    if (st != RM_OK) return st;
    // Filters need a playback that has a demultiplexer source; without one nothing is recorded.
    if (pHandle->pDemuxSource == nullptr) return RM_ERROR;
    if (pParams->PID > 0x1FFF || pParams->callback == nullptr || pParams->buffer_count == 0) {
        return RM_INVALID_PARAMETER;
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto& filters = s.custom[pHandle];
    // The limit is per playback, and a refused filter leaves the existing ones and their indices
    // alone.
    if (filters.size() >= RMLIBPLAY_MAX_CUSTOM_PID_FILTERS) return RM_ERROR;
    // The parameters are copied and the section list starts empty. Filters are only appended or
    // dropped all together, so an index stays valid until drop_custom_pid_filters.
    filters.push_back({*pParams, {}});
    *pIndex = static_cast<RMuint32>(filters.size() - 1);
    return RM_OK;
}

RMstatus RMLibPlayAddCustomPIDFilterSection(struct RMLibPlayHandle* pHandle, RMuint32 index,
                                            const struct PSFMatchSection_type* pSection)
{
    if (pHandle == nullptr || pSection == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMLibPlayAddCustomPIDFilterSection", std::to_string(index));
    RMstatus st = sdk::fault("RMLibPlayAddCustomPIDFilterSection");
    if (st != RM_OK) return st;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.custom.find(pHandle);
    // find is used rather than operator[], so a handle without filters is refused and gains no
    // empty record.
    if (it == s.custom.end() || index >= it->second.size()) return RM_INVALID_PARAMETER;
    auto& sections = it->second[index].sections;
    if (sections.size() >= RMLIBPLAY_MAX_CUSTOM_PID_SECTIONS) return RM_ERROR;
    sections.push_back(*pSection);
    return RM_OK;
}

namespace sdk {

void keep_demux_audio_profile(const struct RMLibPlayAudioProfile* pProfile)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A null profile means closed: the flag is cleared and the old profile is wiped with it.
    s.audioOpen = pProfile != nullptr;
    s.audio = pProfile != nullptr ? *pProfile : RMLibPlayAudioProfile{};
}

void drop_custom_pid_filters(const struct RMLibPlayHandle* pHandle)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Erasing a handle that has no filters does nothing; the next filter created for it gets index
    // 0 again.
    s.custom.erase(pHandle);
}

}  // namespace sdk

namespace media_sdk_sim {

bool demux_audio_profile(struct RMLibPlayAudioProfile* pProfile)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // pProfile may be null when only the open state is wanted, and it is left untouched while no
    // decoder is open.
    if (s.audioOpen && pProfile != nullptr) *pProfile = s.audio;
    return s.audioOpen;
}

std::vector<CustomPIDFilter> custom_pid_filters(const struct RMLibPlayHandle* pHandle)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.custom.find(pHandle);
    return it != s.custom.end() ? it->second : std::vector<CustomPIDFilter>{};
}

}  // namespace media_sdk_sim
