// Trace, fault table and test controls of the software SDK.
#include "platform/media_sdk/sdk_sim.h"

#include <deque>
#include <map>
#include <mutex>

#include "platform/media_sdk/rmfp_internal.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// times counts the failures still to come; fault() removes the entry when it runs out.
struct Fault {
    RMstatus status;
    int times;
};

// One mutex guards all the containers. It is not recursive, so code that holds it must not call
// trace(), fault() or another function here that locks it again.
struct SimState {
    std::mutex mutex;
    std::vector<std::string> trace;
    std::map<std::string, Fault> faults;
    std::map<RMuint32, RMFPPluginMain> plugins;
    std::map<std::string, int> threads;
    std::map<RMuint32, RMuint64> sent;
    std::map<RMuint32, bool> full;
    std::deque<sdk::CecUserCommand> cecUser;
    std::deque<RMuint32> playModes;
    std::deque<RMuint32> deckControls;
    std::deque<bool> powerRequests;
};

SimState& state()
{
    // Never deleted, so a thread still running during process exit can go on using the state.
    static SimState* s = new SimState;  // lives as long as the process
    return *s;
}

}  // namespace

namespace sdk {

void trace(const std::string& call, const std::string& arg)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The trace stops growing at 100000 entries and drops later ones until reset(), so
    // trace_count() covers only what was kept. An empty arg adds no trailing space.
    if (s.trace.size() < 100000) s.trace.push_back(arg.empty() ? call : call + " " + arg);
}

RMstatus fault(const std::string& call)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.faults.find(call);
    if (it == s.faults.end()) return RM_OK;
    RMstatus status = it->second.status;
    // The status was copied above because erase destroys the entry. With times 2, the first call
    // leaves 1, the second reaches 0 and erases, and the third gets RM_OK. A fault set with times
    // 0 still fails one call.
    if (--it->second.times <= 0) s.faults.erase(it);
    return status;
}

RMFPPluginMain plugin_for(RMuint32 applicationType)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.plugins.find(applicationType);
    return it == s.plugins.end() ? nullptr : it->second;
}

void thread_started(const std::string& name)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.threads[name]++;
}

void thread_ended(const std::string& name)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Removing the name at zero keeps finished threads out of the map. An end without a start goes
    // from 0 to -1 and is erased too, so no negative count remains.
    if (--s.threads[name] <= 0) s.threads.erase(name);
}

bool fifo_full(RMuint32 moduleId)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.full.find(moduleId);
    // A module that was never set counts as not full.
    return it != s.full.end() && it->second;
}

void count_sent(RMuint32 moduleId, RMuint32 bytes)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sent[moduleId] += bytes;
}

// Takes the lock for the cec_pop functions, which pass a reference to a queue without reading it
// first. On an empty queue *out is left as it was, so callers must test the result.
template <typename T>
static bool pop_front(std::deque<T>& q, T* out)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (q.empty()) return false;
    *out = q.front();
    q.pop_front();
    return true;
}

bool cec_pop_user_command(CecUserCommand* out)
{
    return pop_front(state().cecUser, out);
}

bool cec_pop_play_mode(RMuint32* mode)
{
    return pop_front(state().playModes, mode);
}

bool cec_pop_deck_control(RMuint32* mode)
{
    return pop_front(state().deckControls, mode);
}

bool cec_pop_power_request(bool* standby)
{
    return pop_front(state().powerRequests, standby);
}

}  // namespace sdk

namespace {

template <typename T>
void push_back(std::deque<T>& q, T value)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    q.push_back(value);
}

}  // namespace

namespace media_sdk_sim {

// Leaves the thread counts alone: threads that are still alive will call thread_ended() later, and
// their counts have to be there for it.
void reset()
{
    SimState& s = state();
    {
        // The inner block releases the mutex before the calls below. They reset state kept
        // elsewhere, and one that traced while the mutex was held would deadlock.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.trace.clear();
        s.faults.clear();
        s.plugins.clear();
        s.sent.clear();
        s.full.clear();
        s.cecUser.clear();
        s.playModes.clear();
        s.deckControls.clear();
        s.powerRequests.clear();
    }
    set_clock(nullptr);
    sdk::reset_playback_properties();
    sdk::teletext_reset();
    sdk::reset_lite_index_options();
}

void fail(const std::string& call, RMstatus status, int times)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A second fault for the same call replaces the first; the remaining times are not added
    // together.
    s.faults[call] = Fault{status, times};
}

std::vector<std::string> trace()
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // tracing.
    return s.trace;
}

int trace_count(const std::string& entry)
{
    int n = 0;
    // Compares whole entries in a snapshot: "RMFPSendCommand" does not count "RMFPSendCommand 65".
    for (const std::string& t : trace()) n += t == entry ? 1 : 0;
    return n;
}

void set_plugin(RMuint32 applicationType, RMFPPluginMain main)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Null removes the entry, after which plugin_for() returns null for this type again.
    if (main == nullptr) {
        s.plugins.erase(applicationType);
    } else {
        s.plugins[applicationType] = main;
    }
}

int thread_count(const std::string& name)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.threads.find(name);
    return it == s.threads.end() ? 0 : it->second;
}

void cec_user_command(RMbool pressed, RMuint8 initiator, RMuint8 code)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Commands wait in order of arrival and each is handed out once by cec_pop_user_command().
    s.cecUser.push_back({pressed, initiator, code});
}

void cec_play_mode(RMuint32 mode)
{
    push_back(state().playModes, mode);
}

void cec_deck_control(RMuint32 mode)
{
    push_back(state().deckControls, mode);
}

void cec_power_request(bool standby)
{
    push_back(state().powerRequests, standby);
}

RMuint64 sent_bytes(RMuint32 moduleId)
{
    SimState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.sent.find(moduleId);
    return it == s.sent.end() ? 0 : it->second;
}

void set_fifo_full(RMuint32 moduleId, bool full)
{
    SimState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // The flag is stored before the event is raised, so a sender woken by it already sees the
        // FIFO as not full. The lock ends first, which keeps raise_event() from running with the
        // state mutex held.
        s.full[moduleId] = full;
    }
    // A FIFO that takes data again says so, as the hardware's does.
    if (!full) sdk::raise_event(moduleId, RUAEVENT_XFER_FIFO_READY);
}

void fill_lib_sources(struct RMLibPlayHandle* pHandle)
{
    sdk::fill_lib_sources(pHandle);
}

}  // namespace media_sdk_sim
