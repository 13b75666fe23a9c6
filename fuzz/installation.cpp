// The installation file: any text either loads or names the file in its refusal.
#include "common.h"

#include "Platform/InstallationSettings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    const auto loaded = Platform::InstallationSettings::Parse(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    if (loaded) {
        // Whatever text was accepted, the settings must hold exactly two server addresses, and the
        // limits checked next must be above zero.
        Fuzz::Check(loaded.settings->serverBaseUrls.size() == 2);
        Fuzz::Check(loaded.settings->replyLimits.jsonReplyBytes > 0 &&
                    loaded.settings->replyLimits.pictureMaxPixels > 0);
        (void)loaded.settings->BundleOfPage("homePage");
    } else {
        // The prefix is the name passed to Parse above; an empty error text would fail here as
        // well.
        Fuzz::Check(loaded.error.starts_with("fuzz.json"));
    }
    return 0;
}
