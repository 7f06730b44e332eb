// One table of event subscriptions: client address -> URL, at most one URL
// per address. The owner holds its own lock around every call.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace util {

class UrlTable {
   public:
    // A later registration from the same address replaces the URL.
    void Set(const std::string& clientIp, const std::string& url) { urls_[clientIp] = url; }
    // True (and the removed URL) when the address had an entry.
    bool Remove(const std::string& clientIp, std::string* removed)
    {
        auto it = urls_.find(clientIp);
        if (it == urls_.end()) return false;
        *removed = it->second;
        urls_.erase(it);
        return true;
    }
    std::vector<std::string> List() const
    {
        std::vector<std::string> out;
        out.reserve(urls_.size());
        for (const auto& e : urls_) out.push_back(e.second);
        return out;
    }

   private:
    std::map<std::string, std::string> urls_;
};

}  // namespace util
