/*
 * Keeps the process-wide scanner in a static slot. Instance fills an empty slot with a scanner
 * that only logs, so callers need no null check; ReplaceInstance destroys the previous scanner,
 * which ends the life of references to it.
 */
#include "Platform/ExternalScanner.h"

#include "Runtime/Log.h"

namespace Platform {

namespace {

class NoExternalScanner : public ExternalScanner {
public:
    void StartScan(const std::map<std::string, std::string>& extras, int requestCode) override {
        // Looked up with find because the map is const and the key may be absent; "-" is logged
        // then.
        const auto mode = extras.find("SCAN_MODE");
        Runtime::Logger("ExternalScanner")
            .Info("no scanner app on this system (mode {}, request {})",
                  mode == extras.end() ? std::string("-") : mode->second, requestCode);
    }
};

std::unique_ptr<ExternalScanner>& Slot() {
    static std::unique_ptr<ExternalScanner> scanner;
    return scanner;
}

} // namespace

ExternalScanner& ExternalScanner::Instance() {
    auto& slot = Slot();
    if (!slot)
        slot = std::make_unique<NoExternalScanner>();
    return *slot;
}

void ExternalScanner::ReplaceInstance(std::unique_ptr<ExternalScanner> scanner) {
    Slot() = std::move(scanner);
}

} // namespace Platform
