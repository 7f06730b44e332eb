/*
 * Runs HTTP POSTs for many callers on one worker thread. Submit queues a job and wakes the worker,
 * whose loop moves jobs with a free slot into the multi handle, drives all transfers and finishes
 * those that are done. The queue, its counts, inFlight_ and stop_ are shared under mu_, while the
 * active counts and the easy handles are used by the worker alone and need no lock. inFlight_
 * rises in the same locked step that takes a job off the queue, so WaitIdle cannot see a moment
 * where the job is in neither.
 */
#include "http_open_api/openAPI_module/service/controller/event_pool.h"

#include <curl/curl.h>

#include <algorithm>

#include "http_open_api/product/common_module/log/logger.h"

namespace controller {

// One exchange in flight; owned through the easy handle's private pointer.
struct PushPool::Transfer {
    PushJob job;
    curl_slist* headers = nullptr;
    std::string answer;
    size_t answerLen = 0;
    size_t cap = 0;
};

namespace {

// Counts every byte but stores only up to cap. The full length is returned even for bytes thrown
// away, because libcurl aborts a transfer when its callback takes less than it was given.
size_t keep_answer(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<PushPool::Transfer*>(user);
    size_t len = size * n;
    t->answerLen += len;
    if (t->answer.size() < t->cap) t->answer.append(data, std::min(len, t->cap - t->answer.size()));
    return len;
}

void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

PushPool::PushPool() : PushPool(Options()) {}

PushPool::PushPool(const Options& options) : opt_(options)
{
    global_init();
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 100L);
    share_ = curl_share_init();
    // Only the worker uses the share, so it needs no lock callbacks.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    // Started last, since the worker uses multi_ and share_ at once.
    worker_ = std::thread([this] { run(); });
}

// The order matters: stop_ is set first, the wakeup then ends a poll that could last a second, and
// the join waits until the worker has freed its easy handles. Only then may the multi handle and
// the share they used be cleaned up.
PushPool::~PushPool()
{
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
        idle_.notify_all();
    }
    curl_multi_wakeup(multi_);
    worker_.join();
    curl_multi_cleanup(multi_);
    curl_share_cleanup(share_);
}

bool PushPool::Submit(PushJob job)
{
    std::string dropped;
    {
        std::lock_guard<std::mutex> lock(mu_);
        // The lookup inserts a zero count for a new URL; a refused job takes it out again, so the
        // map holds only URLs with waiting jobs.
        size_t& mine = queuedPerUrl_[job.url];
        if (stop_ || queue_.size() >= opt_.maxQueued || mine >= opt_.maxQueuedPerUrl) {
            if (mine == 0) queuedPerUrl_.erase(job.url);
            dropped = job.log.prefix + job.url + job.log.errorLabel + "too many pushes waiting, dropped";
        } else {
            mine++;
            queue_.push_back(std::move(job));
        }
    }
    // Logged after the lock is released, so that writing the record does not hold up the worker or
    // other callers.
    if (!dropped.empty()) {
        logger::Error(dropped);
        return false;
    }
    curl_multi_wakeup(multi_);
    return true;
}

void PushPool::WaitIdle()
{
    std::unique_lock<std::mutex> lock(mu_);
    idle_.wait(lock, [this] { return stop_ || (queue_.empty() && inFlight_ == 0); });
}

// The caller has already counted the job in inFlight_, so the early return must lower that count
// itself and wake WaitIdle.
void PushPool::start(PushJob job)
{
    auto* t = new Transfer;
    t->job = std::move(job);
    // One byte more than the log shows: with a logCap of 1024 at most 1025 bytes are stored, and
    // finish cuts them back to 1024.
    t->cap = opt_.logCap + 1;
    CURL* easy = curl_easy_init();
    if (!easy) {
        logger::Error(t->job.log.prefix + t->job.url + t->job.log.errorLabel + "out of memory");
        delete t;
        std::lock_guard<std::mutex> lock(mu_);
        inFlight_--;
        if (queue_.empty() && inFlight_ == 0) idle_.notify_all();
        return;
    }
    // A header name without a value removes libcurl's own header: here the wait for "100 Continue"
    // before a large body, and below, for a job that is not JSON, the default form content type.
    t->headers = curl_slist_append(t->headers, "Expect:");
    t->headers =
        curl_slist_append(t->headers, t->job.json ? "Content-Type: application/json; charset=UTF-8" : "Content-Type:");
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
    curl_easy_setopt(easy, CURLOPT_URL, t->job.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // libcurl keeps this pointer and does not copy the bytes, so the job must stay unchanged in
    // the Transfer until the exchange ends. The size is given separately, so a body may contain
    // zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->job.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->job.body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, opt_.timeoutS);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, opt_.connectTimeoutS);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, 30L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, 30L);
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 90L);
    // Keeps libcurl from using signals for timeouts, which does not work well in a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep_answer);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    activePerUrl_[t->job.url]++;
    active_++;
    easies_.insert(easy);
    curl_multi_add_handle(multi_, easy);
}

void PushPool::finish(void* handle, int result)
{
    CURL* easy = handle;
    Transfer* t = nullptr;
    // The Transfer must be fetched before the cleanup, which ends the handle that points to it.
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);
    easies_.erase(easy);
    const PushJob& j = t->job;
    // The result tells whether the transfer completed, not what the receiver thought of it: an
    // answer with HTTP status 500 also takes the second branch.
    if (result != CURLE_OK) {
        logger::Error(j.log.prefix + j.url + j.log.errorLabel + curl_easy_strerror(static_cast<CURLcode>(result)));
    } else {
        if (j.log.successWithBody)
            logger::Info(j.log.prefix + j.url + ",post data:" + j.body);
        else
            logger::Info(j.log.prefix + j.url + "post a data successful.");
        // An answer of 3000 bytes with a logCap of 1024 is logged as its first 1024 bytes followed
        // by "...(3000 bytes)".
        std::string shown = t->answer.size() > opt_.logCap ? t->answer.substr(0, opt_.logCap) : t->answer;
        if (t->answerLen > opt_.logCap) shown += "...(" + std::to_string(t->answerLen) + " bytes)";
        logger::Info(j.log.prefix + j.url + j.log.responseLabel + shown + "\n");
    }
    auto it = activePerUrl_.find(j.url);
    if (it != activePerUrl_.end() && --it->second == 0) activePerUrl_.erase(it);
    active_--;
    curl_slist_free_all(t->headers);
    delete t;
    // Lowered last, so WaitIdle returns only after the exchange has been logged and freed.
    std::lock_guard<std::mutex> lock(mu_);
    inFlight_--;
    if (queue_.empty() && inFlight_ == 0) idle_.notify_all();
}

void PushPool::startEligible()
{
    // Jobs are picked under the lock but started after it, because start locks mu_ itself when it
    // gets no easy handle.
    std::deque<PushJob> ready;
    {
        std::lock_guard<std::mutex> lock(mu_);
        std::map<std::string, size_t> planned;
        // Goes from the oldest job on and passes over one whose URL is busy, so a slow receiver
        // does not hold back the others. The planned counts cover picks of this pass that
        // activePerUrl_ does not show yet: with a limit of 2 and one exchange active, one more job
        // is taken for that URL.
        for (auto it = queue_.begin(); it != queue_.end() && active_ + ready.size() < opt_.maxActive;) {
            auto a = activePerUrl_.find(it->url);
            size_t busy = (a == activePerUrl_.end() ? 0 : a->second) + planned[it->url];
            if (busy >= opt_.maxActivePerUrl) {
                ++it;
                continue;
            }
            planned[it->url]++;
            auto q = queuedPerUrl_.find(it->url);
            if (q != queuedPerUrl_.end() && --q->second == 0) queuedPerUrl_.erase(q);
            ready.push_back(std::move(*it));
            it = queue_.erase(it);
            inFlight_++;
        }
    }
    for (auto& job : ready) start(std::move(job));
}

void PushPool::run()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (stop_) break;
        }
        startEligible();
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        bool done = false;
        while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            // Removing the handle makes m invalid; both of its fields are read as arguments before
            // finish runs.
            finish(m->easy_handle, m->data.result);
            done = true;
        }
        // Slots were freed: start the jobs that waited for them first.
        if (done) continue;
        // Sleeps until a socket is ready, a wakeup comes or a second has passed. A wakeup sent
        // just before the poll still ends it, so a job queued after startEligible is not delayed.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Abandon what is still in flight.
    for (void* easy : easies_) {
        Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(t->headers);
        delete t;
    }
    easies_.clear();
    std::lock_guard<std::mutex> lock(mu_);
    idle_.notify_all();
}

PushPool& ThePushPool()
{
    static PushPool pool;
    return pool;
}

}  // namespace controller
