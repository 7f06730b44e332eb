// The event pushes: HTTP POSTs to the subscribers' URLs on one worker thread
// that runs every exchange at once through libcurl's multi interface. Memory
// and threads stay bounded: at most maxActive exchanges in flight (at most
// maxActivePerUrl to one URL), at most maxQueued waiting (maxQueuedPerUrl for
// one URL); a receiver that never answers holds only its own slots.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace controller {

// What the log records of one kind of push say.
struct PushLog {
    std::string prefix;         // "URL:", "Status URL:", ...
    std::string errorLabel;     // "post data error:" or ",post data error:"
    bool successWithBody;       // success record: prefix, URL, ",post data:", body
    std::string responseLabel;  // "response data:" or ",response data:"
};

struct PushJob {
    std::string url;
    std::string body;
    bool json = true;  // "Content-Type: application/json; charset=UTF-8"; else none
    PushLog log;
};

class PushPool {
   public:
    struct Options {
        long timeoutS = 120;
        long connectTimeoutS = 30;
        size_t maxActive = 32;
        size_t maxActivePerUrl = 2;
        size_t maxQueued = 256;
        size_t maxQueuedPerUrl = 32;
        // Bytes of an answer that are kept for the log.
        size_t logCap = 1024;
    };

    PushPool();
    explicit PushPool(const Options& options);
    // Ends the worker; exchanges still in flight are abandoned.
    ~PushPool();
    PushPool(const PushPool&) = delete;
    PushPool& operator=(const PushPool&) = delete;

    // Queues one POST. False (logged) when the queue, or the URL's share of
    // it, is full: the event is dropped for that URL.
    bool Submit(PushJob job);
    // Blocks until nothing is queued or in flight (tests).
    void WaitIdle();

    // One exchange in flight (internal).
    struct Transfer;

   private:
    void run();
    // Moves the queued jobs that have a free slot into the multi handle.
    void startEligible();
    void start(PushJob job);
    void finish(void* easy, int result);

    Options opt_;
    std::mutex mu_;
    std::condition_variable idle_;
    std::deque<PushJob> queue_;
    std::map<std::string, size_t> queuedPerUrl_;
    size_t inFlight_ = 0;
    bool stop_ = false;
    // Touched by the worker alone (multi_ also by curl_multi_wakeup).
    void* multi_ = nullptr;  // CURLM*
    void* share_ = nullptr;  // CURLSH*: the cookie store of all pushes
    std::map<std::string, size_t> activePerUrl_;
    size_t active_ = 0;
    std::set<void*> easies_;
    std::thread worker_;
};

// The process's pool, started on first use.
PushPool& ThePushPool();

}  // namespace controller
