// Small helpers of the face modules: the answer buffer, user-id comparison.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "app/cnt_ctrl_app/server/http_client.h"
#include "lib/sys_services/sys_services.h"

// A zero-filled answer buffer of HTTP_RSP_BUF_LEN bytes on the heap.
class FaceRspBuffer {
   public:
    // False after msg when the memory cannot be had.
    bool alloc(const char* msg = "malloc memory faile")
    {
        buf_.reset(new (std::nothrow) char[HTTP_RSP_BUF_LEN]());
        if (buf_ == nullptr) PrintErrorLine("%s\n", msg);
        return buf_ != nullptr;
    }
    char* data() const { return buf_.get(); }

   private:
    std::unique_ptr<char[]> buf_;
};

// User ids are the same when their first 31 characters are.
constexpr size_t FACE_USER_ID_CMP_LEN = 31;
inline bool face_same_user(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strncmp(a, b, FACE_USER_ID_CMP_LEN) == 0;
}
