/*
 * Builds the JSON of changed device settings by running one lambda per entry of JsonFields(), so a
 * field added to that list is covered without changes here.
 */
#include "Managers/DataBase/DeviceConfig.h"

#include "Managers/DataBase/JsonValue.h"

#include <cstring>

namespace Zove::Managers {

nlohmann::ordered_json DeviceConfig::GetChangedFields(const DeviceConfig* original) const {
    nlohmann::ordered_json changed = nlohmann::ordered_json::object();
    std::apply(
        [&](const auto&... field) {
            (
                [&] {
                    // Keys are C strings, so == would compare addresses. The return leaves only
                    // the inner lambda; the fold goes on with the next field.
                    if (std::strcmp(field.key, "device_sn") == 0) {
                        return;
                    }
                    const auto& value = this->*(field.member);
                    if (!IsMeaningfulValue(value)) {
                        return;
                    }
                    if (original && value == original->*(field.member)) {
                        return;
                    }
                    using Member = typename std::remove_cvref_t<decltype(field)>::MemberType;
                    changed[field.key] = JsonValue<Member>::Write(value);
                }(),
                ...);
        },
        JsonFields());
    return changed;
}

} // namespace Zove::Managers
