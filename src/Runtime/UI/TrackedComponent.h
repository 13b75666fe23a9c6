#pragma once

#include "Runtime/Component.h"
#include "Runtime/Object.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>

namespace Runtime {

// A digest of some settings, to notice that one of them changed.
class SettingsHash {
public:
    template <typename T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T> SettingsHash& Add(T value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        Mix(bits);
        return *this;
    }
    // Plain structs of floats (vectors, colours, offsets): no padding to read.
    template <typename T>
    requires(std::is_class_v<T>&& std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0 &&
             alignof(T) == alignof(float)) SettingsHash& Add(const T& value) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        size_t at = 0;
        for (; at + 8 <= sizeof(T); at += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            Mix(word);
        }
        if (at < sizeof(T)) {
            uint32_t word;
            std::memcpy(&word, bytes + at, 4);
            Mix(word);
        }
        return *this;
    }
    SettingsHash& Add(std::string_view text);
    template <typename T> SettingsHash& Add(const std::shared_ptr<T>& p) {
        Mix(reinterpret_cast<uintptr_t>(p.get()));
        return *this;
    }
    uint64_t Value() const { return _h; }

private:
    // Each word times its own odd constant, summed: the products do not wait on each other, and a
    // change of any one word always changes the sum.
    void Mix(uint64_t v) {
        _h += v * _k;
        _k = _k * 0x9E3779B97F4A7C15ull + 2;
    }
    uint64_t _h = 0x84222325CBF29CE4ull;
    uint64_t _k = 0xBF58476D1CE4E5B9ull;
};

// A UI component whose public settings decide layout or drawing. Once a frame the drawing
// compares a digest of each one's settings with the one it last saw, so that a canvas where
// nothing changed costs neither layout nor a draw list.
class TrackedComponent : public Component {
public:
    ~TrackedComponent() override;

    // The digest of the settings that layout or drawing read.
    virtual uint64_t Settings() const = 0;
    // The digest of those that layout reads; a change of only the others (where a rectangle
    // sits, a colour) is drawn again without laying anything out.
    virtual uint64_t LayoutSettings() const { return Settings(); }

    // Calls `changed(component, layout)` with every tracked component whose settings differ
    // from the last call's (all of the process's, in no order), `layout` telling whether its
    // layout settings differ too, and takes their new digests as seen. Components of inactive
    // objects are passed over: neither layout nor drawing reads them, and activating an object
    // touches the tree, which rebuilds every canvas anyway.
    template <typename F> static void Poll(F changed) {
        const auto entries = Entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            auto& entry = entries[i];
            // The walk is bound by memory, not work: fetch the components a few steps ahead,
            // then their objects once the components have arrived.
            if (i + PREFETCH_AHEAD < entries.size())
                __builtin_prefetch(entries[i + PREFETCH_AHEAD].component);
            if (i + PREFETCH_AHEAD / 2 < entries.size())
                __builtin_prefetch(&entries[i + PREFETCH_AHEAD / 2].component->GetObject());
            if (!entry.component->GetObject().ActiveInHierarchy())
                continue;
            const uint64_t now = entry.component->Settings();
            if (now == entry.seen)
                continue;
            entry.seen = now;
            const uint64_t layout = entry.component->LayoutSettings();
            const bool layoutChanged = layout != entry.seenLayout;
            entry.seenLayout = layout;
            changed(*entry.component, layoutChanged);
        }
    }

    static constexpr size_t PREFETCH_AHEAD = 16;

    struct Entry {
        TrackedComponent* component;
        uint64_t seen;
        uint64_t seenLayout;
    };

protected:
    TrackedComponent();

private:
    static std::span<Entry> Entries();

    size_t _trackSlot;
};

} // namespace Runtime
