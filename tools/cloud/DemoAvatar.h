#pragma once

#include <string>

namespace ZoveCloud {

// The demo user's avatar: a small picture of our own (a head and shoulders on a blue disc) as
// BMP bytes, so that the stand-in needs no image library.
std::string DemoAvatarBmp(int size = 192);

} // namespace ZoveCloud
