#include "Runtime/Render/FrameBuilder.h"

#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/Render/DrawBuilder.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/LayoutRebuilder.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/TrackedComponent.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Runtime {

namespace {

// Past this many separate rectangles the two whose union adds least are merged.
constexpr size_t MAX_DAMAGE_RECTS = 16;
// Rectangles whose union adds at most this many pixels to theirs are redrawn as one: a region
// costs a pass over the commands, which is worth more than so few pixels.
constexpr float MERGE_SLACK_PIXELS = 64.f * 64.f;

void PopulateAll(Canvas& canvas, std::vector<DrawCommand>& out) {
    DrawBuilder builder(out);
    for (const auto& item : canvas.CollectDrawItems()) {
        builder.Begin(item.world, item.alpha, item.clip);
        item.graphic->Populate(builder);
    }
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.xMin() <= b.xMax() && b.xMin() <= a.xMax() && a.yMin() <= b.yMax() && b.yMin() <= a.yMax();
}

Rect Union(const Rect& a, const Rect& b) {
    return Rect::MinMax({std::min(a.xMin(), b.xMin()), std::min(a.yMin(), b.yMin())},
                        {std::max(a.xMax(), b.xMax()), std::max(a.yMax(), b.yMax())});
}

// The pixels a union of the two draws that neither of them does.
float Waste(const Rect& a, const Rect& b) {
    const Rect u = Union(a, b), both = Rect::Intersect(a, b);
    const float shared = both.width > 0.f && both.height > 0.f ? both.width * both.height : 0.f;
    return u.width * u.height - a.width * a.height - b.width * b.height + shared;
}

// The topmost canvas above (or on) an object: the one that draws it.
Canvas* DrawingCanvas(const Object& object) {
    Canvas* found = nullptr;
    for (const Object* o = &object; o; o = o->Parent())
        if (auto* c = o->GetComponent<Canvas>())
            found = c;
    return found;
}

} // namespace

std::vector<DrawCommand> FrameBuilder::Build() {
    Canvas::ForceUpdateCanvases();
    std::vector<DrawCommand> commands;
    for (auto* canvas : Canvas::RootCanvases())
        PopulateAll(*canvas, commands);
    return commands;
}

void FrameBuilder::InvalidateAll() {
    _treeVersion = 0;
    for (auto& entry : _canvases)
        entry.pieces.clear();
}

Rect FrameBuilder::Bounds(const DrawCommand& command) {
    Rect r;
    if (command.kind == DrawCommand::Kind::Quad) {
        r = command.dst;
    } else {
        if (command.vertices.empty())
            return {};
        Vector2 lo = command.vertices.front().position, hi = lo;
        for (const auto& v : command.vertices) {
            lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
            hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
        }
        r = Rect::MinMax(lo, hi);
    }
    if (command.clip)
        r = Rect::Intersect(r, *command.clip);
    if (r.width <= 0.f || r.height <= 0.f)
        return {};
    // A quad lands on its edges rounded to whole pixels, inside these; triangles get a pixel of
    // margin for the rasteriser's edge rule. A quad on whole pixels (a video) then covers its
    // own damage, which needs no clearing under it.
    const float margin = command.kind == DrawCommand::Kind::Quad ? 0.f : 1.f;
    return Rect::MinMax({std::floor(r.xMin()) - margin, std::floor(r.yMin()) - margin},
                        {std::ceil(r.xMax()) + margin, std::ceil(r.yMax()) + margin});
}

bool FrameBuilder::Refresh() {
    const bool resized = Input::ScreenWidth() != _screenWidth || Input::ScreenHeight() != _screenHeight;
    // A texture written in place may be on any canvas; its commands carry the new version.
    const bool textures = Texture2D::AppliedCount() != _texturesApplied;
    if (!resized && !textures && Component::TreeVersion() == _treeVersion)
        return false;
    _texturesApplied = Texture2D::AppliedCount();
    _screenWidth = Input::ScreenWidth();
    _screenHeight = Input::ScreenHeight();
    _treeVersion = Component::TreeVersion();
    std::vector<CanvasDraw> next;
    for (auto* canvas : Canvas::RootCanvases()) {
        auto it = std::find_if(_canvases.begin(), _canvases.end(),
                               [&](const CanvasDraw& d) { return d.canvas == canvas; });
        CanvasDraw entry;
        if (it != _canvases.end()) {
            entry.commands = std::move(it->commands);
            entry.pieces = std::move(it->pieces);
        }
        entry.canvas = canvas->WeakAs<Canvas>();
        entry.dirty = true;
        entry.layoutDirty = true;
        next.push_back(std::move(entry));
    }
    _canvases = std::move(next);
    return true;
}

void FrameBuilder::MarkChanged() {
    TrackedComponent::Poll([this](TrackedComponent& changed, bool layout) {
        if (auto* graphic = dynamic_cast<const Graphic*>(&changed))
            _changedGraphics.insert(graphic);
        Canvas* canvas = DrawingCanvas(changed.GetObject());
        if (!canvas)
            return;
        for (auto& entry : _canvases)
            if (entry.canvas == canvas) {
                entry.dirty = true;
                entry.layoutDirty = entry.layoutDirty || layout;
            }
    });
}

bool FrameBuilder::Update() {
    _damage.clear();
    const bool treeChanged = Refresh();
    MarkChanged();
    bool any = treeChanged;
    for (auto& entry : _canvases)
        any = any || entry.dirty;
    if (!any)
        return false;

    bool laidOut = false;
    for (auto& entry : _canvases)
        if (auto* canvas = entry.canvas.Get(); canvas && entry.dirty && entry.layoutDirty) {
            LayoutRebuilder::Rebuild(canvas->GetObject());
            laidOut = true;
        }
    // What layout just wrote is part of this rebuild, not a change for the next frame.
    if (laidOut)
        TrackedComponent::Poll([this](TrackedComponent& changed, bool) {
            if (auto* graphic = dynamic_cast<const Graphic*>(&changed))
                _changedGraphics.insert(graphic);
        });

    std::vector<DrawCommand> next;
    for (auto& entry : _canvases) {
        auto* canvas = entry.canvas.Get();
        if (canvas && entry.dirty)
            Populate(entry);
        entry.dirty = false;
        entry.layoutDirty = false;
        next.insert(next.end(), entry.commands.begin(), entry.commands.end());
    }
    _changedGraphics.clear();
    Diff(_commands, next);
    _commands = std::move(next);
    return !_damage.empty();
}

void FrameBuilder::Populate(CanvasDraw& entry) const {
    std::vector<DrawCommand> commands;
    std::vector<Piece> pieces;
    commands.reserve(entry.commands.size());
    pieces.reserve(entry.pieces.size());
    DrawBuilder builder(commands);
    // Graphics mostly keep their order: the next old piece is tried first, then an index.
    size_t cursor = 0;
    std::unordered_map<const Graphic*, size_t> index;
    auto find = [&](const Graphic* graphic) -> Piece* {
        if (cursor < entry.pieces.size() && entry.pieces[cursor].graphic.Raw() == graphic)
            return &entry.pieces[cursor++];
        if (index.empty())
            for (size_t i = 0; i < entry.pieces.size(); ++i)
                index.emplace(entry.pieces[i].graphic.Raw(), i);
        const auto it = index.find(graphic);
        if (it == index.end())
            return nullptr;
        cursor = it->second + 1;
        return &entry.pieces[it->second];
    };
    for (const auto& item : entry.canvas->CollectDrawItems()) {
        Piece now{{}, item.world, item.alpha, item.clip, item.rect, commands.size(), 0};
        Piece* old = find(item.graphic);
        if (old && Reusable(entry, *old, now)) {
            const auto begin = entry.commands.begin() + static_cast<std::ptrdiff_t>(old->first);
            commands.insert(commands.end(), std::make_move_iterator(begin),
                            std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(old->count)));
            now.graphic = std::move(old->graphic);
        } else {
            builder.Begin(item.world, item.alpha, item.clip);
            item.graphic->Populate(builder);
            now.graphic = item.graphic->WeakAs<Graphic>();
        }
        now.count = commands.size() - now.first;
        pieces.push_back(std::move(now));
    }
    entry.commands = std::move(commands);
    entry.pieces = std::move(pieces);
}

bool FrameBuilder::Reusable(const CanvasDraw& entry, const Piece& piece, const Piece& now) const {
    // The handle tells a live graphic from a new one at a freed one's address.
    const Graphic* graphic = piece.graphic.Get();
    if (!graphic || _changedGraphics.contains(graphic) || !(piece.world == now.world) ||
        piece.alpha != now.alpha || piece.clip != now.clip || !(piece.rect == now.rect))
        return false;
    for (size_t i = piece.first; i < piece.first + piece.count; ++i)
        if (const auto& c = entry.commands[i]; c.texture && c.texture->Version() != c.textureVersion)
            return false;
    return true;
}

void FrameBuilder::Diff(const std::vector<DrawCommand>& before, const std::vector<DrawCommand>& after) {
    size_t head = 0;
    const size_t shorter = std::min(before.size(), after.size());
    while (head < shorter && before[head] == after[head])
        ++head;
    size_t tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const size_t beforeEnd = before.size() - tail, afterEnd = after.size() - tail;
    // Pairs in between are compared in place even when the counts differ (a ruler that shows one
    // tick more): what a pixel is drawn from stays the same wherever every pair touching it is
    // equal, so a change far down the list does not damage the unchanged commands before it.
    const size_t paired = std::min(beforeEnd, afterEnd);
    for (size_t i = head; i < paired; ++i) {
        if (before[i] == after[i])
            continue;
        AddDamage(Bounds(before[i]));
        AddDamage(Bounds(after[i]));
    }
    for (size_t i = paired; i < beforeEnd; ++i)
        AddDamage(Bounds(before[i]));
    for (size_t i = paired; i < afterEnd; ++i)
        AddDamage(Bounds(after[i]));
}

void FrameBuilder::AddDamage(const Rect& rect) {
    if (rect.width <= 0.f || rect.height <= 0.f)
        return;
    const Rect screen{0.f, 0.f, static_cast<float>(_screenWidth), static_cast<float>(_screenHeight)};
    Rect r = Rect::Intersect(rect, screen);
    if (r.width <= 0.f || r.height <= 0.f)
        return;
    Insert(r);
    while (_damage.size() > MAX_DAMAGE_RECTS) {
        size_t a = 0, b = 1;
        float least = Waste(_damage[0], _damage[1]);
        for (size_t i = 0; i < _damage.size(); ++i)
            for (size_t k = i + 1; k < _damage.size(); ++k)
                if (const float w = Waste(_damage[i], _damage[k]); w < least) {
                    least = w;
                    a = i;
                    b = k;
                }
        const Rect merged = Union(_damage[a], _damage[b]);
        _damage.erase(_damage.begin() + static_cast<std::ptrdiff_t>(b));
        _damage.erase(_damage.begin() + static_cast<std::ptrdiff_t>(a));
        Insert(merged);
    }
}

void FrameBuilder::Insert(Rect r) {
    // Merge with whatever it overlaps or lies close to, until it does neither.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < _damage.size(); ++i) {
            if (!Overlap(_damage[i], r) && Waste(_damage[i], r) > MERGE_SLACK_PIXELS)
                continue;
            r = Union(_damage[i], r);
            _damage.erase(_damage.begin() + static_cast<std::ptrdiff_t>(i));
            merged = true;
            break;
        }
    }
    _damage.push_back(r);
}

} // namespace Runtime
