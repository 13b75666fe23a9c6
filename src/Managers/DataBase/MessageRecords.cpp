/*
 * Converts message kinds to and from their member names through the EnumNames table.
 */
#include "Managers/DataBase/MessageRecords.h"

#include "Managers/DataBase/EnumNames.h"

namespace Zove::Managers {

std::string_view ToString(MessageType type) {
    return EnumNames<MessageType>::NameOf(type).value_or("");
}

std::optional<MessageType> ParseMessageType(std::string_view name) {
    std::optional<MessageType> found;
    EnumNames<MessageType>::ForEach([&](MessageType value, std::string_view member) {
        // The comparison is case-sensitive, so "Device" finds nothing.
        if (member == name) {
            found = value;
        }
    });
    return found;
}

} // namespace Zove::Managers
