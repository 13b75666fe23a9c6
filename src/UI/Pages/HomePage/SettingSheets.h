#pragma once

#include "Runtime/Lifetime.h"

#include <string>
#include <vector>

namespace Runtime {
class Object;
}

namespace Zove::UI::Components {
class MutiSelectPage;
}

namespace Zove::UI::Pages {

// A single-choice sheet cloned from a page's sheet template as a child of the page, option i
// named by texts[i] (for every i below both counts), shown; none without a template.
Components::MutiSelectPage* OpenOptionSheet(const Runtime::WeakRef<Components::MutiSelectPage>& prototype,
                                            Runtime::Object& page, const std::vector<std::string>& texts);

// The looked-up texts of language keys.
std::vector<std::string> LanguageTexts(const std::vector<std::string>& keys);

} // namespace Zove::UI::Pages
