"""The small builders every template generator uses: rectangles relative to the parent, nodes and
the plainest components. Each generator adds its own blocks on top."""


def rect(amin, amax, pivot=None, pos=None, size=None):
    r = {"anchorMin": amin, "anchorMax": amax}
    if pivot is not None: r["pivot"] = pivot
    if pos is not None: r["anchoredPosition"] = pos
    if size is not None: r["sizeDelta"] = size
    return r

def full(inset=0): return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-2 * inset, -2 * inset])
def top(y, h, margin=0): return rect([0, 1], [1, 1], [0.5, 1], [0, -y], [-2 * margin, h])
def bottom(y, h, margin=0): return rect([0, 0], [1, 0], [0.5, 0], [0, y], [-2 * margin, h])
def left(x, w, h, y=0): return rect([0, 0.5], [0, 0.5], [0, 0.5], [x, y], [w, h])
def right(x, w, h, y=0): return rect([1, 0.5], [1, 0.5], [1, 0.5], [-x, y], [w, h])
def center(x, y, w, h): return rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [x, y], [w, h])
def center_top(y, w, h): return rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -y], [w, h])
def top_left(x, y, w, h): return rect([0, 1], [0, 1], [0, 1], [x, -y], [w, h])
def band(y_top, y_bottom, margin=0):
    """Fills the parent between y_top from its top and y_bottom from its bottom."""
    return rect([0, 0], [1, 1], [0.5, 1], [0, -y_top], [-2 * margin, -(y_top + y_bottom)])

def node(name, r=None, comps=(), children=(), active=True):
    n = {"name": name}
    if r is not None: n["rect"] = r
    if not active: n["active"] = False
    if comps: n["components"] = list(comps)
    if children: n["children"] = list(children)
    return n

def image(color, sprite=None, sliced=False, ray=False):
    c = {"type": "Image", "color": color, "raycastTarget": ray}
    if sprite: c["sprite"] = {"sprite": sprite}
    if sliced: c["imageType"] = "Sliced"
    return c

def key(k): return {"type": "MultiLanguageText", "textKey": k}
