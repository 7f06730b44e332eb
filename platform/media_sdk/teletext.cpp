// The framework's teletext decoder: the pages it holds (tests feed them
// through media_sdk_sim::teletext_page) and the page it shows on the OSD,
// chosen by rmlibplay_teletext_refresh. One playback at a time: one decoder.
#include <map>
#include <mutex>
#include <utility>

#include "platform/media_sdk/rmfp_internal.h"
#include "platform/media_sdk/rmlibplay_control.h"
#include "platform/media_sdk/rmlibplay_demux.h"
#include "platform/media_sdk/sdk_internal.h"
#include "platform/media_sdk/sdk_sim.h"

namespace {

// Magazine and page of the refresh requests that do not show a page.
const RMint32 kHideMagazine = 10;
// Both special magazines lie above the real range of 0 to 7, so they cannot be confused with a
// request for page 0 of a magazine.
const RMint32 kMixMagazine = 20;

// Received pages are keyed by magazine and page and kept apart from the view, which records what
// was asked for. The two meet in teletext_view(). The mutex guards pages and view.
struct Teletext {
    std::mutex mutex;
    RMLibPlaySource source = {};
    std::map<std::pair<RMuint32, RMuint32>, std::vector<std::string>> pages;
    media_sdk_sim::TeletextView view;
};

Teletext& teletext()
{
    static Teletext* t = new Teletext;
    return *t;
}

RMstatus get_teletext(void*, struct RMLibPlaySource** ppSource)
{
    if (ppSource == nullptr) return RM_FATALINVALIDPOINTER;
    Teletext& t = teletext();
    // Every caller gets the same source, which belongs to the decoder and must not be freed. No
    // count of users is kept.
    t.source.source = &t;
    *ppSource = &t.source;
    return RM_OK;
}

RMstatus release_teletext(void*, struct RMLibPlaySource* pSource)
{
    // Releasing only checks that the source is the decoder's own; the pages and the view stay
    // until teletext_reset().
    return pSource == &teletext().source ? RM_OK : RM_FATALINVALIDPOINTER;
}

// Shows a page (magazine 0 to 7, page 0 to 99), hides the OSD (magazine 10,
// page 0) or toggles mixing with the video (magazine 20, page 0).
RMstatus refresh(void*, struct RMLibPlaySource* pSource, RMint32 magazine, RMint32 page, RMint64 stc)
{
    Teletext& t = teletext();
    sdk::trace("rmlibplay_teletext_refresh",
               std::to_string(magazine) + " " + std::to_string(page) + " " + std::to_string(stc));
    // The request is traced before this check, so refused ones show up in the trace as well.
    if (pSource != &t.source) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("rmlibplay_teletext_refresh");
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(t.mutex);
    if (magazine == kHideMagazine && page == 0) {
        // Only the visible flag changes; magazine and page keep their last values.
        t.view.visible = false;
    } else if (magazine == kMixMagazine && page == 0) {
        // Each request flips mixing, so two in a row restore it, whether or not the OSD is
        // visible.
        t.view.mixed = !t.view.mixed;
    } else if (magazine >= 0 && magazine < 8 && page >= 0 && page < 100) {
        // The page need not have been received yet. The request is remembered, and its rows appear
        // once teletext_page() delivers them.
        t.view.visible = true;
        t.view.magazine = static_cast<RMuint32>(magazine);
        t.view.page = static_cast<RMuint32>(page);
    } else {
        // Leaves before stc is stored, so a rejected request changes nothing in the view.
        return RM_INVALID_PARAMETER;
    }
    t.view.stc = stc;
    return RM_OK;
}

}  // namespace

namespace sdk {

void fill_teletext(struct RMLibPlayHandle* h)
{
    // The open and close functions below reach the decoder only through these profile entries, so
    // a handle without them has no teletext.
    h->profile.rmlibplay_get_teletext = get_teletext;
    h->profile.rmlibplay_release_teletext = release_teletext;
    h->profile.rmlibplay_teletext_refresh = refresh;
}

void teletext_reset()
{
    Teletext& t = teletext();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.pages.clear();
    // The source is not touched, so a handle that opened the decoder before a reset can still
    // refresh and release it.
    t.view = media_sdk_sim::TeletextView{};
}

}  // namespace sdk

namespace media_sdk_sim {

void teletext_page(RMuint32 magazine, RMuint32 page, const std::vector<std::string>& rows)
{
    Teletext& t = teletext();
    std::lock_guard<std::mutex> lock(t.mutex);
    // A page received again replaces the old rows. If it is the one being shown, the next
    // teletext_view() returns the new text.
    t.pages[{magazine, page}] = rows;
}

TeletextView teletext_view()
{
    Teletext& t = teletext();
    std::lock_guard<std::mutex> lock(t.mutex);
    TeletextView v = t.view;
    auto it = t.pages.find({v.magazine, v.page});
    // Rows are filled into the copy only. A hidden OSD or a page not yet received gives an empty
    // list.
    if (v.visible && it != t.pages.end()) v.rows = it->second;
    return v;
}

}  // namespace media_sdk_sim

RMstatus rmlibplay_demux_common_open_teletext_decoder(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmlibplay_demux_common_open_teletext_decoder");
    RMstatus st = sdk::fault("rmlibplay_demux_common_open_teletext_decoder");
    // Covers two cases: an injected fault is returned, and a decoder that is already open gives
    // RM_OK without fetching the source again.
    if (st != RM_OK || pHandle->pTTXSource != nullptr) return st;
    if (pHandle->profile.rmlibplay_get_teletext == nullptr) return RM_OK;  // a framework without teletext
    return pHandle->profile.rmlibplay_get_teletext(pHandle->callback_context, &pHandle->pTTXSource);
}

RMstatus rmlibplay_demux_common_close_teletext_decoder(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmlibplay_demux_common_close_teletext_decoder");
    RMstatus st = sdk::fault("rmlibplay_demux_common_close_teletext_decoder");
    // An injected fault leaves pTTXSource set, so the close can be tried again. Closing when
    // nothing is open gives RM_OK.
    if (st != RM_OK || pHandle->pTTXSource == nullptr) return st;
    if (pHandle->profile.rmlibplay_release_teletext != nullptr) {
        st = pHandle->profile.rmlibplay_release_teletext(pHandle->callback_context, pHandle->pTTXSource);
    }
    // Cleared even when the release reports an error; that status is still returned, but a second
    // close has nothing left to do.
    pHandle->pTTXSource = nullptr;
    return st;
}
