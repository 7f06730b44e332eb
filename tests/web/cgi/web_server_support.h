// lighttpd serving the built CGI programs of a board root through the run
// command's script, and curl requests to it.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sys/sys.h"
#include "tests/web/cgi/cgi_support.h"

inline std::string source_dir()
{
    const char* src = std::getenv("CC_SOURCE_DIR");
    return src != nullptr ? src : ".";
}

struct Reply {
    std::string code;
    std::string body;
};

class WebServerRun {
   public:
    // Starts lighttpd on the board root; false when it did not start.
    bool start(const std::string& root)
    {
        root_ = root;
        std::string out;
        if (proc_run({"bash", source_dir() + "/scripts/web_server.sh", "start", root, cgi_program("")}, &out, 20000) !=
            0) {
            return false;
        }
        url_ = out.substr(0, out.find('\n'));
        return url_.rfind("http://127.0.0.1:", 0) == 0;
    }
    void stop()
    {
        if (!root_.empty()) proc_run({"bash", source_dir() + "/scripts/web_server.sh", "stop", root_});
        root_.clear();
    }
    const std::string& url() const { return url_; }

    // curl with the extra arguments; the status code and the body.
    Reply curl(const std::string& program, std::vector<std::string> args) const
    {
        std::vector<std::string> argv = {"curl", "-s", "-m", "20", "-w", "\n%{http_code}"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(url_ + program);
        std::string out;
        proc_run(argv, &out, 30000);
        Reply r;
        size_t nl = out.rfind('\n');
        if (nl == std::string::npos) return r;
        r.body = out.substr(0, nl);
        r.code = out.substr(nl + 1);
        return r;
    }

   private:
    std::string root_;
    std::string url_;
};
