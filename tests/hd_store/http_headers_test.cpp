// The HD fetch's header rules: encodings, Content-Length, the tags sent back as If-Range
// and the header texts kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/http_headers.h"

namespace {

using namespace vantorque::http;

// Feeds header values to the fetch's parsing rules, first one rule at a time and then through the
// reader that takes a whole response. The tables sit on the edges of each rule, with the last
// accepted value beside the first refused one. A value that breaks its rule is dropped and leaves
// its field empty, except that a bad encoding is reported as foreign.
TEST(HttpHeaders, OnlyIdentityInAnyCaseIsNoEncoding) {
    const struct {
        std::vector<std::string> values;
        bool foreign;
    } cases[] = {
        {{}, false},
        {{"identity, IDENTITY"}, false},
        {{"\tIdentity \t", "identity"}, false},
        {{"gzip"}, true},
        {{"identity, gzip"}, true},
        {{"identity,"}, true},
        {{""}, true},
        {{"identity\x01"}, true},
        {std::vector<std::string>(31, "identity"), false},
        {std::vector<std::string>(32, "identity"), true},
        {{std::string(4088, ' ') + "identity"}, false},
        {{std::string(4089, ' ') + "identity"}, true},
    };
    // The limits in the table: 31 values pass and 32 do not; 4088 spaces and the 8 letters make
    // 4096 bytes, which pass, and one more space does not. A trailing comma leaves an empty item,
    // which counts as foreign.
    for (const auto& c : cases) {
        EXPECT_EQ(http_foreign_encoding(c.values), c.foreign) << (c.values.empty() ? "none" : c.values[0].substr(0, 40));
    }
}

TEST(HttpHeaders, ContentLengthIsDigitsThatFit) {
    EXPECT_EQ(http_content_length("0"), 0u);
    EXPECT_EQ(http_content_length("18446744073709551615"), UINT64_MAX);
    // The second value is one above the largest 64-bit number and must be refused, not wrapped to
    // 0.
    for (const char* bad : {"", "18446744073709551616", "+1", "1 ", "-1", "0x10", "1.0"})
        EXPECT_FALSE(http_content_length(bad)) << bad;
}

TEST(HttpHeaders, OnlyStrongShortTagsAreSentBack) {
    // 254 letters and two quotes make 256 bytes, the longest tag accepted; the first bad one has
    // 257.
    const std::string long_tag = "\"" + std::string(254, 'a') + "\"";
    EXPECT_TRUE(http_if_range_tag(long_tag));
    EXPECT_TRUE(http_if_range_tag("\"\""));
    for (const std::string& bad : {"\"" + std::string(255, 'a') + "\"", std::string("W/\"weak\""), std::string("\""),
                                   std::string("abc"), std::string("\"a b\""), std::string("\"a")})
        EXPECT_FALSE(http_if_range_tag(bad)) << bad;
}

TEST(HttpHeaders, TheFirstOfEachHeaderIsReadByItsRules) {
    const HttpHeaders h = read_http_headers(206, {"HTTP/1.1 206 Partial Content\r\n", "etag: \"one\"\r\n",
                                                  "ETag: \"two\"\r\n", "Content-Range:  bytes 100-199/200 \r\n",
                                                  "Content-Length: 100\r\n", "Content-Encoding: identity\r\n",
                                                  "content-encoding: IDENTITY\r\n", "\r\n"});
    EXPECT_EQ(h.status, 206);
    EXPECT_EQ(h.etag, "\"one\"");
    EXPECT_EQ(h.content_range, "bytes 100-199/200");
    EXPECT_EQ(h.content_length, 100u);
    EXPECT_FALSE(h.foreign_encoding);

    // Each line breaks one rule: a control character in the tag, a letter in the length, a range
    // of 4097 bytes, and a real encoding.
    const HttpHeaders bad = read_http_headers(200, {"ETag: \"\x7f\"\r\n", "Content-Length: 12a\r\n",
                                                    "Content-Range: " + std::string(4097, 'b') + "\r\n",
                                                    "Content-Encoding: gzip\r\n"});
    EXPECT_EQ(bad.etag, "");
    EXPECT_EQ(bad.content_range, "");
    EXPECT_FALSE(bad.content_length);
    EXPECT_TRUE(bad.foreign_encoding);
}

}  // namespace
