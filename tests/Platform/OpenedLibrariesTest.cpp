/*
 * Checks the function tables that are filled from libcurl and libnm when the program runs. With
 * the installed libraries the shared tables must be complete, and asking twice must give the same
 * one. With a library that is absent or lacks the functions, opening must give nothing and log an
 * error with the cause.
 */
#include "Platform/Http/Curl.h"
#include "Platform/Wifi/Libnm.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <functional>

using Platform::Curl;
using Platform::Libnm;

TEST(OpenedLibrariesTest, TheInstalledLibrariesGiveEveryFunction) {
    Curl::OpenEarly();
    const Curl* curl = Curl::Api();
    ASSERT_NE(curl, nullptr);
    EXPECT_EQ(Curl::Api(), curl); // opened once
// The list macro applies this to each function name it holds, so a function added to the list is
// checked too. #name puts the missing function into the failure text.
#define ZOVE_EXPECT_FOUND(name) EXPECT_NE(curl->name, nullptr) << #name;
    ZOVE_CURL_FUNCTIONS(ZOVE_EXPECT_FOUND)
#undef ZOVE_EXPECT_FOUND
    // Globally initialised: a handle can be made and used at once.
    CURL* easy = curl->easy_init();
    ASSERT_NE(easy, nullptr);
    // Setting the address starts no transfer, so no server has to listen there.
    EXPECT_EQ(curl->easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK);
    curl->easy_cleanup(easy);

    const Libnm* nm = Libnm::Api();
    ASSERT_NE(nm, nullptr);
    EXPECT_EQ(Libnm::Api(), nm);
#define ZOVE_EXPECT_FOUND(name) EXPECT_NE(nm->name, nullptr) << #name;
    ZOVE_LIBNM_FUNCTIONS(ZOVE_EXPECT_FOUND)
#undef ZOVE_EXPECT_FOUND
}

TEST(OpenedLibrariesTest, AMissingLibraryOrFunctionIsLoggedAndGivesNothing) {
    const std::string missing = "libzove-no-such-library.so.1";
    // A library that opens but holds none of the functions.
    const std::string unrelated = "libm.so.6";
    // Passes a list of exactly one library name, so no other library can step in. Reducing the
    // result to a bool lets both table types share one case list.
    auto curl = [](const std::string& library) { return Curl::Open({&library, 1}).has_value(); };
    auto nm = [](const std::string& library) { return Libnm::Open({&library, 1}).has_value(); };
    struct Case {
        std::function<bool(const std::string&)> open;
        // Refers to the strings declared above, which must outlive the case list.
        const std::string& library;
        const char* tag;
        const char* logged;
    };
    const Case cases[] = {
        {curl, missing, "[Curl] the HTTP library cannot be opened", "libzove-no-such-library.so.1"},
        {curl, unrelated, "[Curl] the HTTP library cannot be opened", "curl_global_init is in none of them"},
        {nm, missing, "[Libnm] the NetworkManager library cannot be opened", "libzove-no-such-library.so.1"},
        {nm, unrelated, "[Libnm] the NetworkManager library cannot be opened",
         "nm_client_new is in none of them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.logged);
        Runtime::LogCapture log;
        EXPECT_FALSE(c.open(c.library));
        EXPECT_TRUE(log.Contains(Runtime::LogLevel::Error, c.tag));
        EXPECT_TRUE(log.Contains(c.logged));
    }
}
