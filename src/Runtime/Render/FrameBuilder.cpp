#include "Runtime/Render/FrameBuilder.h"

#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/Render/DrawBuilder.h"
#include "Runtime/Render/Renderer.h"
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
// costs a pass over the commands, which is worth more than so few pixels. On a small screen the
// slack stays a small share of it, or merged strips would make every frame a full redraw.
constexpr float MERGE_SLACK_PIXELS = 64.f * 64.f;
constexpr float MERGE_SLACK_SCREEN_SHARE = 1.f / 256.f;
// How far the diff looks for a command's match (a row's commands, entering or leaving), and how
// many unmatched ones in a row it takes to give up pairing the rest.
constexpr size_t MATCH_WINDOW = 16;
constexpr size_t MAX_UNMATCHED_RUN = 32;

void PopulateAll(Canvas& canvas, std::vector<DrawCommand>& out) {
    DrawBuilder builder(out);
    for (const auto& item : canvas.CollectDrawItems()) {
        builder.Begin(item.world, item.alpha, item.clip, item.rect);
        item.graphic->Populate(builder);
    }
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.xMin() <= b.xMax() && b.xMin() <= a.xMax() && a.yMin() <= b.yMax() && b.yMin() <= a.yMax();
}

int64_t Area(std::span<const Rect> rects) {
    int64_t sum = 0;
    for (const Rect& r : rects)
        sum += static_cast<int64_t>(r.width) * static_cast<int64_t>(r.height);
    return sum;
}

// Equal, or quads that land on the same pixels looking the same: either way they draw the same.
bool DrawTheSame(const DrawCommand& a, const DrawCommand& b, int screenHeight) {
    if (a == b)
        return true;
    if (a.kind != DrawCommand::Kind::Quad || b.kind != DrawCommand::Kind::Quad || a.texture != b.texture ||
        a.textureVersion != b.textureVersion || !(a.uv == b.uv) || !(a.color == b.color) || a.clip != b.clip)
        return false;
    const SDL_Rect p = Renderer::QuadPixels(a, screenHeight), q = Renderer::QuadPixels(b, screenHeight);
    return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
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
    _extents.Clear();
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
    _extents.Clear();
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
        Changed(changed);
        Canvas* canvas = DrawingCanvas(changed.GetObject());
        if (!canvas)
            return;
        for (auto& entry : _canvases)
            if (entry.canvas == canvas) {
                // A canvas laid out whole needs no subtree of its own.
                if (layout && !entry.layoutDirty)
                    entry.layoutRoots.push_back(LayoutRebuilder::LayoutRoot(changed.GetObject()).Weak());
                entry.dirty = true;
            }
    });
}

void FrameBuilder::LayOut(CanvasDraw& entry) {
    if (entry.layoutDirty) {
        LayoutRebuilder::Rebuild(entry.canvas->GetObject());
        return;
    }
    std::vector<Object*> roots;
    for (const auto& weak : entry.layoutRoots)
        if (Object* root = weak.Get())
            roots.push_back(root);
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    auto within = [&](const Object& object) {
        for (const Object* o = object.Parent(); o; o = o->Parent())
            if (std::binary_search(roots.begin(), roots.end(), o))
                return true;
        return false;
    };
    // A subtree inside another one is laid out with it.
    for (Object* root : roots)
        if (!within(*root))
            LayoutRebuilder::Rebuild(*root);
}

void FrameBuilder::Changed(const TrackedComponent& component) {
    if (auto* graphic = dynamic_cast<const Graphic*>(&component))
        _changedGraphics.insert(graphic);
    // A rectangle moved or resized changes the extents above it; its own is kept with the
    // rectangle it was taken in, and a scrolled list's content keeps its rows' extents.
    const Object& object = component.GetObject();
    if (dynamic_cast<const RectTransform*>(&component) && object.Parent())
        _extents.Invalidate(*object.Parent());
    else
        _extents.Invalidate(object);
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
        if (auto* canvas = entry.canvas.Get();
            canvas && entry.dirty && (entry.layoutDirty || !entry.layoutRoots.empty())) {
            LayOut(entry);
            laidOut = true;
        }
    // What layout just wrote is part of this rebuild, not a change for the next frame.
    if (laidOut)
        TrackedComponent::Poll([this](TrackedComponent& changed, bool) { Changed(changed); });

    std::vector<DrawCommand> next;
    for (auto& entry : _canvases) {
        auto* canvas = entry.canvas.Get();
        if (canvas && entry.dirty)
            Populate(entry);
        entry.dirty = false;
        entry.layoutDirty = false;
        entry.layoutRoots.clear();
        next.insert(next.end(), entry.commands.begin(), entry.commands.end());
    }
    _changedGraphics.clear();
    Diff(_commands, next);
    _shift.reset();
    if (_allowShift && !_damage.empty())
        TryShift(next);
    _commands = std::move(next);
    return !_damage.empty();
}

void FrameBuilder::Populate(CanvasDraw& entry) {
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
    for (const auto& item : entry.canvas->CollectDrawItems(&_extents)) {
        Piece now{{}, item.world, item.alpha, item.clip, item.rect, commands.size(), 0};
        Piece* old = find(item.graphic);
        if (old && Reusable(entry, *old, now)) {
            const auto begin = entry.commands.begin() + static_cast<std::ptrdiff_t>(old->first);
            commands.insert(commands.end(), std::make_move_iterator(begin),
                            std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(old->count)));
            now.graphic = std::move(old->graphic);
        } else {
            builder.Begin(item.world, item.alpha, item.clip, item.rect);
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
    while (head < shorter && DrawTheSame(before[head], after[head], _screenHeight))
        ++head;
    size_t tail = 0;
    while (tail < shorter - head &&
           DrawTheSame(before[before.size() - 1 - tail], after[after.size() - 1 - tail], _screenHeight))
        ++tail;
    const size_t beforeEnd = before.size() - tail, afterEnd = after.size() - tail;
    // In between, commands are paired in order; the unpaired ones are damage. Wherever no
    // unpaired command reaches, both lists draw the same commands in the same order.
    auto within = [this](const std::vector<DrawCommand>& list, size_t from, size_t end,
                         const DrawCommand& cmd) {
        const size_t last = std::min(end, from + MATCH_WINDOW);
        for (size_t k = from; k < last; ++k)
            if (DrawTheSame(list[k], cmd, _screenHeight))
                return k - from;
        return MATCH_WINDOW;
    };
    size_t i = head, j = head, unmatched = 0;
    while (i < beforeEnd && j < afterEnd && unmatched < MAX_UNMATCHED_RUN) {
        if (DrawTheSame(before[i], after[j], _screenHeight)) {
            ++i, ++j;
            unmatched = 0;
            continue;
        }
        ++unmatched;
        // How far on each command turns up in the other list.
        const size_t inAfter = within(after, j + 1, afterEnd, before[i]);
        const size_t inBefore = within(before, i + 1, beforeEnd, after[j]);
        if (inAfter == MATCH_WINDOW && inBefore == MATCH_WINDOW) {
            AddDamage(Bounds(before[i++]));
            AddDamage(Bounds(after[j++]));
        } else if (inBefore <= inAfter) {
            AddDamage(Bounds(before[i++])); // gone: after[j] follows it in before
        } else {
            AddDamage(Bounds(after[j++])); // new: before[i] follows it in after
        }
    }
    for (; i < beforeEnd; ++i)
        AddDamage(Bounds(before[i]));
    for (; j < afterEnd; ++j)
        AddDamage(Bounds(after[j]));
}

void FrameBuilder::TryShift(const std::vector<DrawCommand>& next) {
    std::vector<Rect> best = std::move(_damage);
    int64_t least = Area(best);
    for (const ContentShift& shift : ContentShift::Candidates(_commands, next, _screenWidth, _screenHeight)) {
        _damage.clear();
        std::vector<Rect> uncovered;
        const auto moved = shift.Move(_commands, _screenHeight, uncovered);
        Diff(moved, next);
        for (const Rect& r : uncovered)
            AddDamage(r);
        if (const int64_t area = Area(_damage); area < least) {
            least = area;
            best.swap(_damage);
            _shift = shift;
        }
    }
    _damage = std::move(best);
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
    const float screen = static_cast<float>(_screenWidth) * static_cast<float>(_screenHeight);
    const float slack = std::min(MERGE_SLACK_PIXELS, screen * MERGE_SLACK_SCREEN_SHARE);
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < _damage.size(); ++i) {
            if (!Overlap(_damage[i], r) && Waste(_damage[i], r) > slack)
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
