#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Platform {

// Hands scanning to another app of the system, which answers with the text it read. A desktop
// has no such app: the default one only logs the request.
class ExternalScanner {
public:
    virtual ~ExternalScanner() = default;
    virtual void StartScan(const std::map<std::string, std::string>& extras, int requestCode) = 0;

    static ExternalScanner& Instance();
    static void ReplaceInstance(std::unique_ptr<ExternalScanner> scanner);
};

} // namespace Platform
