/*
 * Pins down the text rules for URLs with tables of inputs and exact results. Four jobs are kept
 * apart: making a whole URL fit to send, escaping single parts, reducing a URL to its origin, and
 * hiding credentials before it is shown. The functions are called on plain strings, so the tests
 * need no network and no set-up.
 */
#include "Platform/Http/UrlText.h"

#include <gtest/gtest.h>

using Platform::UrlText;

TEST(UrlText, TransportFormEncodesOnlyBytesThatMayNotStandInAUrl) {
    struct Case {
        const char* what;
        std::string url;
        const char* expected;
    };
    // "%3A" comes back unchanged: an escape already in the URL is not escaped again to "%253A".
    const Case cases[] = {
        {"reserved characters and escapes stay", "http://h/a/b?x=1&y=%3A:+/?#f",
         "http://h/a/b?x=1&y=%3A:+/?#f"},
        {"space in a path query", "http://h/heat?start_time=2024-01-02 00:00:00",
         "http://h/heat?start_time=2024-01-02%2000:00:00"},
        {"non-ASCII bytes", "http://h/n?name=\xE8\x9A\x8A", "http://h/n?name=%E8%9A%8A"},
        {"controls, DEL and unsafe ASCII", std::string("http://h/\x01\x7F\"<>\\^`{|}"),
         "http://h/%01%7F%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"line breaks cannot reach the request line", "http://h/a\r\nX: y", "http://h/a%0D%0AX:%20y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UrlText::ForTransport(c.url), c.expected);
    }
}

TEST(UrlText, ComponentsAreEscapedAsFormValues) {
    // A space becomes "+", so a real plus must become "%2B" or the two could not be told apart.
    EXPECT_EQ(UrlText::EscapeComponent("a b:c/d?e&f=g+h~_.-"), "a+b%3Ac%2Fd%3Fe%26f%3Dg%2Bh~_.-");
    EXPECT_EQ(UrlText::EscapeComponent("\xE8\x9A\x8A"), "%E8%9A%8A");
    // Names are escaped like values, and an empty value keeps its "=": {"k", ""} gives "k=".
    EXPECT_EQ(UrlText::EncodePairs({{"start time", "00:00"}, {"k", ""}, {"=", "&"}}),
              "start+time=00%3A00&k=&%3D=%26");
    EXPECT_EQ(UrlText::EncodePairs({}), "");
    // In a path "+" stands for itself, so a space there is %20.
    EXPECT_EQ(UrlText::EscapeSegment("a b:c/d?e&f=g+h#~_.-"), "a%20b%3Ac%2Fd%3Fe%26f%3Dg%2Bh%23~_.-");
}

TEST(UrlText, OriginIsSchemeHostAndPortWithDefaults) {
    struct Case {
        const char* url;
        const char* origin;
    };
    // Scheme and host are lowered, user info and path are dropped, and a missing port is filled
    // in: 80 for http, 443 for https. Other schemes and relative URLs have no origin and give an
    // empty string.
    const Case cases[] = {
        {"http://127.0.0.1:8080/api/v1?x=1", "http://127.0.0.1:8080"},
        {"HTTPS://Cloud.Example.com/a", "https://cloud.example.com:443"},
        {"http://cloud.example.com", "http://cloud.example.com:80"},
        {"http://user:pw@cloud.example.com:81/x", "http://cloud.example.com:81"},
        {"http://h/with space", "http://h:80"},
        {"ftp://cloud.example.com/x", ""},
        {"file:///etc/passwd", ""},
        {"/api/v1/user", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlText::Origin(c.url), c.origin);
    }
    // Look-alike hosts are other origins.
    EXPECT_NE(UrlText::Origin("http://cloud.example.com.evil.test/"),
              UrlText::Origin("http://cloud.example.com/"));
}

TEST(UrlText, RedactionHidesCredentialValuesOnly) {
    struct Case {
        const char* url;
        const char* shown;
    };
    // Parameter names match in any case and are kept as written. Only the value is replaced, up to
    // the next "&" or "#", so "&b=2#frag" survives.
    const Case cases[] = {
        {"http://h/p/progress?token=s3cr3t", "http://h/p/progress?token=***"},
        {"http://h/p?a=1&Access_Token=s3cr3t&b=2#frag", "http://h/p?a=1&Access_Token=***&b=2#frag"},
        {"http://h/p?password=pw&x", "http://h/p?password=***&x"},
        {"http://h/p?a=1&b=2", "http://h/p?a=1&b=2"},
        {"http://h/p", "http://h/p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlText::Redact(c.url), c.shown);
    }
}
