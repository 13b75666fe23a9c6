#pragma once

#include <optional>
#include <string>

namespace Platform {

// What the feedback form tells the cloud about the machine: on a desktop the board's product
// name stands for the phone's model. Tests fix both texts.
class DeviceFacts {
public:
    // The DMI product name, else "Linux".
    static std::string PhoneModel();
    // "<system> <release>" from uname, followed by the os-release PRETTY_NAME in parentheses.
    static std::string OsDescription();
    // Texts given here win over what the machine reports; none goes back to the machine.
    static void Override(std::optional<std::string> model, std::optional<std::string> os);
};

} // namespace Platform
