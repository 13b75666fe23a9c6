#pragma once

namespace Runtime {

class Object;
class RectTransform;

// Runs layout over a tree: size fitters and groups from the leaves up (so that a group sees
// its children's fitted sizes), then the groups again from the root down (so that children
// sized by their parent lay out their own children in that size).
class LayoutRebuilder {
public:
    static void Rebuild(Object& root);
    // The subtree that a layout change on `object` can reach: up while a group arranges it.
    // Rebuilding it gives what rebuilding the whole tree gives.
    static Object& LayoutRoot(Object& object);

    // What a child asks of a layout group along an axis (0 width, 1 height): a LayoutElement's
    // preferred size, else its group's or graphic's, else its present size.
    static float PreferredSize(const RectTransform& rect, int axis);
    // What the object's own content asks for: its group, else its graphic, else its size.
    static float ContentSize(const RectTransform& rect, int axis);

private:
    static void FitUp(Object& object);
    static void ArrangeDown(Object& object);
};

} // namespace Runtime
