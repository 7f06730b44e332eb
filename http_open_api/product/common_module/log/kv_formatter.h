// The record line of the open-API log: time="..." level=... msg=... with
// values quoted where they hold blanks or special characters.
#pragma once

#include <spdlog/formatter.h>

#include <ctime>
#include <memory>
#include <string>

namespace logger {

// value as it stands in a key=value line: bare when it holds only letters,
// digits and -._/@^+, otherwise in double quotes with \ " and control
// characters escaped.
std::string KvValue(const std::string& value);

class KvFormatter : public spdlog::formatter {
   public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

   private:
    // The quoted stamp of the second stampOf_.
    time_t stampOf_ = -1;
    std::string stamp_;
};

}  // namespace logger
