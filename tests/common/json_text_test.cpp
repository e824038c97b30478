#include "common/json_text.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// Names come from 8-bit files and settings: whatever their bytes, the JSON stays valid and
// says which bytes were there.
TEST(JsonString, EscapesWhatJsonForbidsAndKeepsUtf8) {
    const struct {
        std::string text, json;
    } cases[] = {
        {"KR3579", "\"KR3579\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001F\x7f\""},
        {"Stra\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x94\xa7",
         "\"Stra\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x94\xa7\""},
        {"Stra\xdf"
         "e",
         "\"Stra\\u00DFe\""},                                      // Latin-1, not UTF-8
        {"\xc3", "\"\\u00C3\""},                                   // a sequence cut short
        {"\xc0\xaf", "\"\\u00C0\\u00AF\""},                        // an overlong form
        {"\xed\xa0\x80", "\"\\u00ED\\u00A0\\u0080\""},             // a surrogate
        {"\xf4\x90\x80\x80", "\"\\u00F4\\u0090\\u0080\\u0080\""},  // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

}  // namespace
}  // namespace tav
