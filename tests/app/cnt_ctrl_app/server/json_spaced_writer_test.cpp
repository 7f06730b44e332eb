// The spaced-form writer against the JSON library's own printing of the same
// message: every byte of a string, numbers at their limits, nesting, empty
// containers and a rolled-back part.
#include "app/cnt_ctrl_app/server/json_spaced_writer.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdint>
#include <string>

namespace {

// Builds each message twice, once through JsonSpacedWriter and once as a json-c object tree, and
// compares the two texts for exact equality. library_text prints the tree in json-c's spaced style
// and uses up the caller's reference. It copies the text before json_object_put, because json-c
// owns the printed buffer and frees it with the object. A tree handed to it must not be used
// afterwards.
std::string library_text(json_object* obj)
{
    std::string s = json_object_to_json_string_ext(obj, JSON_C_TO_STRING_SPACED);
    json_object_put(obj);
    return s;
}

TEST(JsonSpacedWriter, EveryByteOfAStringIsEscapedAsTheLibraryDoes)
{
    std::string all;
    // Starts at 1 because both sides take C strings, which a zero byte would end early.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string texts[] = {"", "plain", "http://a.b/c?d=\"e\"", "tab\there\\", all};
    for (const std::string& t : texts) {
        JsonSpacedWriter w;
        w.begin_object();
        w.put_str(t.c_str(), t.c_str());
        w.end_object();
        json_object* o = json_object_new_object();
        json_object_object_add(o, t.c_str(), json_object_new_string(t.c_str()));
        EXPECT_EQ(w.text(), library_text(o)) << t;
    }
}

TEST(JsonSpacedWriter, NestingNumbersEmptyPartsAndRollbackMatchTheLibrary)
{
    JsonSpacedWriter w;
    w.begin_object();
    w.put_int("min", INT64_MIN);
    w.put_int("max", INT64_MAX);
    w.begin_object("empty");
    w.end_object();
    w.begin_array("none");
    w.end_array();
    const JsonSpacedWriter::Mark m = w.mark();
    w.begin_object("dropped");
    w.put_int("x", 1);
    w.end_object();
    // Everything since the mark has to go, separator included: "list" must follow "none" as if
    // "dropped" had never been begun.
    w.rollback(m);
    w.begin_array("list");
    for (int i = 0; i < 2; ++i) {
        w.begin_object();
        w.put_int("id", i);
        w.end_object();
    }
    w.end_array();
    w.end_object();

    json_object* o = json_object_new_object();
    json_object_object_add(o, "min", json_object_new_int64(INT64_MIN));
    json_object_object_add(o, "max", json_object_new_int64(INT64_MAX));
    json_object_object_add(o, "empty", json_object_new_object());
    json_object_object_add(o, "none", json_object_new_array());
    json_object* list = json_object_new_array();
    for (int i = 0; i < 2; ++i) {
        json_object* e = json_object_new_object();
        json_object_object_add(e, "id", json_object_new_int(i));
        json_object_array_add(list, e);
    }
    // Adding passes ownership to the parent, so releasing the root in library_text frees the whole
    // tree.
    json_object_object_add(o, "list", list);
    EXPECT_EQ(w.text(), library_text(o));
}

}  // namespace
