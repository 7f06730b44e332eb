// Writes a JSON text in the JSON library's spaced form, the wire form of the
// messages ({ "a": 1, "b": [ 2, 3 ], "c": { } }), without building a tree:
// the hot device-state message is written this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class JsonSpacedWriter {
   public:
    // Room for a whole device state without growing.
    JsonSpacedWriter() { out_.reserve(4096); }
    // key: the member's name inside an object; nullptr for the root and for
    // the elements of an array.
    void begin_object(const char* key = nullptr) { open(key, '{'); }
    void end_object() { close('}'); }
    void begin_array(const char* key = nullptr) { open(key, '['); }
    void end_array() { close(']'); }
    void put_int(const char* key, int64_t v);
    void put_str(const char* key, const char* s);

    // A place to come back to: rollback() removes what was written since.
    struct Mark {
        size_t len;
        std::vector<bool> empty;
    };
    Mark mark() const { return {out_.size(), empty_}; }
    void rollback(const Mark& m)
    {
        out_.resize(m.len);
        empty_ = m.empty;
    }

    const std::string& text() const { return out_; }

   private:
    // Separator and name before a value.
    void lead(const char* key);
    void open(const char* key, char c);
    void close(char c);
    void put_escaped(const char* s, size_t n);

    std::string out_;
    // One per open object or array: nothing in it yet.
    std::vector<bool> empty_;
};
