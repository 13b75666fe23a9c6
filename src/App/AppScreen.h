#pragma once

namespace Platform {
class InstallationSettings;
}
namespace Runtime {
class Object;
}

namespace Zove {

// The app's composition: the main screen with its long-lived managers for one installation and
// the start-up sequence, which runs when the screen is first active; and the table through which
// the shell reaches the session above it.
class AppScreen {
public:
    static constexpr const char* TEST_MASK = "TestMask";

    // Nullptr, logged, when the main screen cannot be read.
    static Runtime::Object* Build(const Platform::InstallationSettings& settings);
    // Back to an empty table (tests that build the screen more than once).
    static void Unwire();

private:
    static void AddManagers(Runtime::Object& screen, const Platform::InstallationSettings& settings);
    static void Wire();
};

} // namespace Zove
