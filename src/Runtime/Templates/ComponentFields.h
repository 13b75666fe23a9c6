/*
 * Binds JSON keys to members of a component type and turns the list into two functions for the
 * registry: one applies a template's settings to a component, the other carries the values over to
 * a clone. FieldCodec decides by value type how JSON is read, and vectors, colours and offsets
 * pass their parts to the float codec, so style numbers work inside them. Values are cloned by
 * assignment unless their codec has a Copy, as the weak references do; that one uses the ObjectMap
 * to point the clone at its own objects. The collected fields take effect only through RegisterIn.
 */
#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/Math.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Color.h"
#include "Runtime/UI/RectOffset.h"
#include "Runtime/UI/Sprite.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Runtime {

// Reading one kind of setting from template JSON, and copying it to a clone. A value of the
// wrong shape leaves the field as it was.
template <typename M, typename = void> struct FieldCodec;

template <> struct FieldCodec<bool> {
    static void Read(const nlohmann::json& v, const ObjectMap&, bool& out) {
        if (v.is_boolean())
            out = v.get<bool>();
    }
};
template <> struct FieldCodec<int> {
    static void Read(const nlohmann::json& v, const ObjectMap&, int& out) {
        // Whole numbers outside the int range are ignored: 3000000000 leaves the field alone.
        // Fractions are rounded, halves away from zero, so 2.5 gives 3 and -2.5 gives -3; the 2e9
        // bound keeps the rounded value within an int.
        if (v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX)
            out = v.get<int>();
        else if (v.is_number_float() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) < 2e9)
            out = static_cast<int>(std::lround(v.get<double>()));
    }
};
// A number, or the name of a style number ("margin", "-margin").
template <> struct FieldCodec<float> {
    static void Read(const nlohmann::json& v, const ObjectMap& m, float& out) {
        // The bound lies well below the largest float (about 3.4e38), so the narrowing from double
        // cannot overflow to infinity. A name that does not resolve leaves the field unchanged.
        if (v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) < 1e30)
            out = v.get<float>();
        else if (v.is_string())
            if (auto n = m.ResolveNumber(v.get_ref<const std::string&>()))
                out = *n;
    }
};
template <> struct FieldCodec<std::string> {
    static void Read(const nlohmann::json& v, const ObjectMap&, std::string& out) {
        if (v.is_string())
            out = v.get<std::string>();
    }
};

// [x, y] or {"x": .., "y": ..}.
template <> struct FieldCodec<Vector2> {
    static void Read(const nlohmann::json& v, const ObjectMap& m, Vector2& out) {
        // Each part is read on its own, so a bad one leaves only that part as it was: [5, null]
        // sets x and keeps y. An array of another length is ignored whole.
        if (v.is_array() && v.size() == 2) {
            FieldCodec<float>::Read(v[0], m, out.x);
            FieldCodec<float>::Read(v[1], m, out.y);
        } else if (v.is_object()) {
            if (v.contains("x"))
                FieldCodec<float>::Read(v["x"], m, out.x);
            if (v.contains("y"))
                FieldCodec<float>::Read(v["y"], m, out.y);
        }
    }
};
// [x, y, z], [x, y] (z kept) or one number for all three.
template <> struct FieldCodec<Vector3> {
    static void Read(const nlohmann::json& v, const ObjectMap& m, Vector3& out) {
        // A style name works inside the array form but not as the single value, because only a
        // JSON number enters this branch.
        if (v.is_number()) {
            float s = out.x;
            FieldCodec<float>::Read(v, m, s);
            out = {s, s, s};
        } else if (v.is_array() && (v.size() == 2 || v.size() == 3)) {
            FieldCodec<float>::Read(v[0], m, out.x);
            FieldCodec<float>::Read(v[1], m, out.y);
            if (v.size() == 3)
                FieldCodec<float>::Read(v[2], m, out.z);
        }
    }
};
// [r, g, b] or [r, g, b, a] in 0..1, "#RRGGBB[AA]" or a style colour ("primary").
template <> struct FieldCodec<Color> {
    static void Read(const nlohmann::json& v, const ObjectMap& m, Color& out) {
        if (v.is_string()) {
            if (auto c = m.ResolveColor(v.get_ref<const std::string&>()))
                out = *c;
        } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            FieldCodec<float>::Read(v[0], m, out.r);
            FieldCodec<float>::Read(v[1], m, out.g);
            FieldCodec<float>::Read(v[2], m, out.b);
            // Three numbers leave the alpha the colour already had.
            if (v.size() == 4)
                FieldCodec<float>::Read(v[3], m, out.a);
        }
    }
};
// [left, right, top, bottom].
template <> struct FieldCodec<RectOffset> {
    static void Read(const nlohmann::json& v, const ObjectMap& m, RectOffset& out) {
        if (!v.is_array() || v.size() != 4)
            return;
        FieldCodec<float>::Read(v[0], m, out.left);
        FieldCodec<float>::Read(v[1], m, out.right);
        FieldCodec<float>::Read(v[2], m, out.top);
        FieldCodec<float>::Read(v[3], m, out.bottom);
    }
};
template <> struct FieldCodec<std::shared_ptr<Sprite>> {
    static void Read(const nlohmann::json& v, const ObjectMap& m, std::shared_ptr<Sprite>& out) {
        // An explicit null clears the sprite, while an object without a "sprite" key changes
        // nothing. There is no Copy, so a clone shares the same Sprite.
        if (v.is_null())
            out = nullptr;
        else if (v.is_object() && v.contains("sprite"))
            out = m.ResolveSprite(v);
    }
};
// An object of the same template: {"ref": "path"}.
template <> struct FieldCodec<WeakRef<Object>> {
    static void Read(const nlohmann::json& v, const ObjectMap& m, WeakRef<Object>& out) {
        // null clears the reference; a path that does not resolve keeps the old one.
        if (v.is_null())
            out.Reset();
        else if (Object* o = m.Resolve(v))
            out = o->Weak();
    }
    static void Copy(const WeakRef<Object>& from, WeakRef<Object>& to, const ObjectMap& m) {
        // Remap gives the clone's counterpart of the target. If it gives none, the clone's
        // reference ends up empty.
        Object* o = m.Remap(from.Get());
        to = o ? o->Weak() : WeakRef<Object>{};
    }
};
// A component on an object of the same template: {"ref": "path"}; the first one of the type.
template <typename C> struct FieldCodec<WeakRef<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void Read(const nlohmann::json& v, const ObjectMap& m, WeakRef<C>& out) {
        if (v.is_null()) {
            out.Reset();
        } else if (Object* o = m.Resolve(v)) {
            C* c = o->GetComponent<C>();
            // Once the object is found, a missing component empties the reference, unlike an
            // unresolved path, which keeps it.
            out = c ? c->template WeakAs<C>() : WeakRef<C>{};
        }
    }
    static void Copy(const WeakRef<C>& from, WeakRef<C>& to, const ObjectMap& m) {
        C* c = from.Get();
        Object* o = c ? m.Remap(&c->GetObject()) : nullptr;
        // No counterpart, or the same object again, means the target was not cloned along, so the
        // clone keeps the original reference. An empty source ends here too.
        if (!o || o == &c->GetObject()) {
            to = from;
            return;
        }
        // The same position among the copy's components of that type.
        size_t index = 0;
        // Counts the components of type C, derived types included, that stand before the target.
        // If the target is the second one, index is 1; in the loop below the first match lowers it
        // to 0 and the second is taken. Components of other types do not lower it, because the
        // cast is tested first.
        for (const auto& each : c->GetObject().Components()) {
            if (each.get() == c)
                break;
            if (dynamic_cast<C*>(each.get()))
                ++index;
        }
        // Emptied first, so that a copy without a component at that position gets no reference
        // rather than one into the original.
        to = {};
        for (const auto& each : o->Components())
            if (auto* t = dynamic_cast<C*>(each.get()); t && index-- == 0) {
                to = t->template WeakAs<C>();
                break;
            }
    }
};
template <typename E> struct FieldCodec<std::vector<E>> {
    static void Read(const nlohmann::json& v, const ObjectMap& m, std::vector<E>& out) {
        if (!v.is_array())
            return;
        // The list is replaced, not extended. An item of the wrong shape still takes its place
        // with the default value, so positions match the JSON: [1, "x", 3] read as ints gives 1,
        // 0, 3.
        out.clear();
        for (const auto& item : v) {
            E e{};
            FieldCodec<E>::Read(item, m, e);
            out.push_back(std::move(e));
        }
    }
};

// Tells at compile time whether the codec of M has a static Copy; a type without a codec simply
// counts as having none. CopyValue chooses its way by this.
template <typename M, typename = void> struct HasCopy : std::false_type {};
template <typename M>
struct HasCopy<M, std::void_t<decltype(FieldCodec<M>::Copy(std::declval<const M&>(), std::declval<M&>(),
                                                           std::declval<const ObjectMap&>()))>>
    : std::true_type {};

// The settings of a component type as a list of fields, giving the registry's applier and
// copier: JSON keys read into members, members copied to clones with references remapped.
template <typename T> class ComponentFields {
public:
    // B is deduced separately from T because a pointer to an inherited member has the base class
    // in its type; with T alone such members would not match.
    template <typename M, typename B>
    requires std::is_base_of_v<B, T> ComponentFields& Field(std::string key, M B::*member) {
        _readers.push_back([key = std::move(key), member](T& t, const nlohmann::json& s, const ObjectMap& m) {
            if (auto it = s.find(key); it != s.end())
                FieldCodec<M>::Read(*it, m, t.*member);
        });
        // Copies the current value whether or not the template set the key, so changes made in
        // code reach the clone as well.
        _copiers.push_back(
            [member](const T& from, T& to, const ObjectMap& m) { CopyValue(from.*member, to.*member, m); });
        return *this;
    }
    // An enumeration by name (names[i] is the value i) or by number.
    template <typename E, typename B>
    requires std::is_base_of_v<B, T> ComponentFields& Enum(std::string key, E B::*member,
                                                           std::vector<std::string> names) {
        _readers.push_back([key = std::move(key), member,
                            names = std::move(names)](T& t, const nlohmann::json& s, const ObjectMap&) {
            auto it = s.find(key);
            if (it == s.end())
                return;
            // With the names {"Wrap", "Overflow"}, both "Overflow" and 1 store the value 1. An
            // unknown name or a number past the list matches nothing and leaves the member
            // unchanged.
            for (size_t i = 0; i < names.size(); ++i)
                if ((it->is_string() && *it == names[i]) ||
                    (it->is_number_integer() && it->template get<int64_t>() == static_cast<int64_t>(i)))
                    t.*member = static_cast<E>(i);
        });
        _copiers.push_back([member](const T& from, T& to, const ObjectMap&) { to.*member = from.*member; });
        return *this;
    }

    // A setting read by hand: one that sets several members (a text style) or goes through a
    // setter. Without a copier, clones get what it set through the other fields.
    ComponentFields& Custom(std::string key,
                            std::function<void(T&, const nlohmann::json&, const ObjectMap&)> read,
                            std::function<void(const T&, T&, const ObjectMap&)> copy = {}) {
        _readers.push_back([key = std::move(key), read = std::move(read)](T& t, const nlohmann::json& s,
                                                                          const ObjectMap& m) {
            if (auto it = s.find(key); it != s.end())
                read(t, *it, m);
        });
        // An empty std::function tests false, so a setting without a copier adds nothing to the
        // list and is never called for a clone.
        if (copy)
            _copiers.push_back(std::move(copy));
        return *this;
    }

    void RegisterIn(ComponentRegistry& registry, std::string name) const {
        // The registered functions hold their own copies of the lists, since this object is often
        // a temporary that is gone when the registration statement ends.
        auto readers = _readers;
        auto copiers = _copiers;
        registry.Register<T>(
            std::move(name),
            [readers](Component& c, const nlohmann::json& s, const ObjectMap& m) {
                // Readers run in the order they were added, so a later field overrides what an
                // earlier one set on the same member. The static_cast is unchecked: the component
                // passed in must be a T.
                for (const auto& r : readers)
                    r(static_cast<T&>(c), s, m);
            },
            [copiers](const Component& from, Component& to, const ObjectMap& m) {
                for (const auto& cp : copiers)
                    cp(static_cast<const T&>(from), static_cast<T&>(to), m);
            });
    }

private:
    // Uses the codec's Copy where there is one, applies it item by item to containers of such
    // values, and assigns everything else.
    template <typename M> static void CopyValue(const M& from, M& to, const ObjectMap& m) {
        if constexpr (HasCopy<M>::value) {
            FieldCodec<M>::Copy(from, to, m);
        } else if constexpr (requires { typename M::value_type; } && !std::is_same_v<M, std::string>) {
            using E = typename M::value_type;
            if constexpr (HasCopy<E>::value) {
                // Resized first, so each item is written at its own index and an empty reference
                // keeps its place.
                to.resize(from.size());
                for (size_t i = 0; i < from.size(); ++i)
                    FieldCodec<E>::Copy(from[i], to[i], m);
            } else {
                to = from;
            }
        } else {
            to = from;
        }
    }

    // The two lists need not have equal length, so an index in one says nothing about the other.
    std::vector<std::function<void(T&, const nlohmann::json&, const ObjectMap&)>> _readers;
    std::vector<std::function<void(const T&, T&, const ObjectMap&)>> _copiers;
};

} // namespace Runtime
