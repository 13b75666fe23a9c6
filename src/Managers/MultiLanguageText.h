#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <functional>
#include <string>

namespace Runtime {
class Text;
}

namespace Zove::Managers {

// Put by templates on a text widget so that it shows the text of a language key. The text is
// applied at creation (or on UpdateText); a later language change does not reach it.
class MultiLanguageText : public Runtime::Component {
public:
    std::string textKey;
    Runtime::WeakRef<Runtime::Text> textComponent;
    std::function<void(const std::string&)> callback;
    std::string callbackStr;

    void UpdateText();
    // Stores only; applied by the next UpdateText.
    void SetCallBack(std::function<void(const std::string&)> action, std::string str);

protected:
    void Awake() override;
};

} // namespace Zove::Managers
