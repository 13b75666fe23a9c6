// libFuzzer target: the template reader and instancing, fed arbitrary bytes as template JSON.
#include "Runtime/Templates/Template.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Canvas.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both statics are set up on the first input, in this order, so the driver exists before the
    // canvas object is created.
    static Runtime::HeadlessDriver* driver = [] {
        Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Error);
        return new Runtime::HeadlessDriver(); // lives for the whole run
    }();
    static Runtime::Object* canvas = [] {
        auto* c = Runtime::Object::Create("Canvas");
        c->AddComponent<Runtime::Canvas>();
        return c;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto t = Runtime::Template::Parse(text, "fuzz");
    if (t) {
        // A template that parses may still give no instance.
        if (Runtime::Object* instance = t->Instantiate(canvas)) {
            Runtime::Canvas::ForceUpdateCanvases();
            Runtime::Object::Destroy(instance);
        }
        // Stepping after Destroy lets work put off to the next frame finish before another input
        // uses the same canvas.
        driver->Step();
    }
    return 0;
}
