/*
 * Keeps the picked colour as hue, saturation and value, and derives textures, handles, preview and
 * reported colours from these three. Pointer input and SetColor write them, then UpdateUI moves
 * the handles and raises OnColorChanged. A hue change must also redraw the panel texture, since
 * every panel pixel depends on it. Init has to run once for the hue strip to be drawn.
 */
#include "UI/Components/ColorPicker.h"

#include "Runtime/Object.h"
#include "Runtime/UI/Events/PointerEventData.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Sprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Zove::UI::Components {

// Splits the circle into six sectors and blends inside one. Hue 0.25 at full saturation and value
// scales to 1.5: sector 1, f 0.5, q 0.5, giving (0.5, 1, 0). Hue 1 wraps to 0, the same red.
Runtime::Color ColorPicker::HSVToRGB(float h, float s, float v) {
    if (s <= 0.f)
        return {v, v, v, 1.f};
    const float scaled = (h >= 1.f ? 0.f : h) * 6.f;
    const int sector = std::clamp(static_cast<int>(std::floor(scaled)), 0, 5);
    const float f = scaled - static_cast<float>(sector);
    const float p = v * (1.f - s);
    const float q = v * (1.f - s * f);
    const float t = v * (1.f - s * (1.f - f));
    switch (sector) {
    case 0:
        return {v, t, p, 1.f};
    case 1:
        return {q, v, p, 1.f};
    case 2:
        return {p, v, t, 1.f};
    case 3:
        return {p, q, v, 1.f};
    case 4:
        return {t, p, v, 1.f};
    default:
        return {v, p, q, 1.f};
    }
}

void ColorPicker::RGBToHSV(Runtime::Color c, float& h, float& s, float& v) {
    const float max = std::max({c.r, c.g, c.b});
    const float min = std::min({c.r, c.g, c.b});
    const float d = max - min;
    v = max;
    s = max > 0.f ? d / max : 0.f;
    if (d <= 0.f) {
        h = 0.f;
        return;
    }
    float sixths;
    if (max == c.r)
        sixths = (c.g - c.b) / d + (c.g < c.b ? 6.f : 0.f);
    else if (max == c.g)
        sixths = (c.b - c.r) / d + 2.f;
    else
        sixths = (c.r - c.g) / d + 4.f;
    h = sixths / 6.f;
    // A tiny negative difference plus 6 can round to exactly 6, so the result is wrapped to stay
    // below 1.
    if (h >= 1.f)
        h -= 1.f;
}

Runtime::Color ColorPicker::OnBytes(Runtime::Color c) {
    const auto bytes = Runtime::Color32::From(c);
    return {bytes.r / 255.f, bytes.g / 255.f, bytes.b / 255.f, 1.f};
}

void ColorPicker::Init(Runtime::Color color) {
    BuildHueTexture();
    SetColor(color);
}

// Raises OnColorChanged through UpdateUI, so a listener must not call back here unconditionally.
// nowColor keeps the colour as passed in; pointer input does not change it, and GetColor gives the
// current pick.
void ColorPicker::SetColor(Runtime::Color color) {
    nowColor = color;
    RGBToHSV(color, hue, saturation, value);
    BuildPanelTexture();
    UpdateUI();
}

void ColorPicker::SetRGB(int r, int g, int b) {
    SetColor({r / 255.f, g / 255.f, b / 255.f, 1.f});
}

Runtime::Color ColorPicker::GetColor() const {
    return OnBytes(HSVToRGB(hue, saturation, value));
}

void ColorPicker::Sure() {
    // The object lives on until the end of the frame, so a second tap could still arrive; the flag
    // stops a second report.
    if (_confirmed)
        return;
    _confirmed = true;
    const auto colour = GetColor();
    Runtime::Object::Destroy(&GetObject());
    OnColorSelected.Raise(colour);
}

void ColorPicker::BuildHueTexture() {
    auto* bar = hueBarImage.Get();
    if (!bar)
        return;
    _hueTexture = std::make_shared<Runtime::Texture2D>(HUE_STEPS, 1);
    std::vector<Runtime::Color32> pixels(HUE_STEPS);
    // One texel per degree, 0 to 359; 360 would repeat the red of 0.
    for (int i = 0; i < HUE_STEPS; ++i)
        pixels[static_cast<size_t>(i)] = Runtime::Color32::From(HSVToRGB(i / 360.f, 1.f, 1.f));
    _hueTexture->SetPixels32(pixels);
    _hueTexture->Apply();
    bar->sprite = Runtime::Sprite::Create(_hueTexture);
    bar->type = Runtime::Image::Type::Simple;
}

void ColorPicker::BuildPanelTexture() {
    auto* panel = svPanelImage.Get();
    if (!panel)
        return;
    if (!_panelTexture)
        _panelTexture = std::make_shared<Runtime::Texture2D>(PANEL_SIZE, PANEL_SIZE);
    std::vector<Runtime::Color32> pixels(static_cast<size_t>(PANEL_SIZE) * PANEL_SIZE);
    for (int y = 0; y < PANEL_SIZE; ++y)
        for (int x = 0; x < PANEL_SIZE; ++x)
            pixels[static_cast<size_t>(y) * PANEL_SIZE + x] =
                Runtime::Color32::From(HSVToRGB(hue, x / 255.f, y / 255.f));
    _panelTexture->SetPixels32(pixels);
    _panelTexture->Apply();
    // The texture is reused across redraws, so a new sprite is needed only when the panel does not
    // show it yet.
    if (!panel->sprite || panel->sprite->texture() != _panelTexture)
        panel->sprite = Runtime::Sprite::Create(_panelTexture);
}

void ColorPicker::UpdateUI() {
    const auto c = GetColor();
    if (auto* preview = previewImage.Get())
        preview->color = c;
    // Handles are placed from the centre: on a bar 300 wide, hue 0.75 puts the handle at x 75.
    if (auto* handle = hueHandle.Get(); handle && hueBar)
        handle->anchoredPosition.x = hueBar->Size().x * (hue - 0.5f);
    if (auto* handle = svHandle.Get(); handle && svPanel)
        handle->anchoredPosition = {svPanel->Size().x * (saturation - 0.5f),
                                    svPanel->Size().y * (value - 0.5f)};
    OnColorChanged.Raise(c);
}

void ColorPicker::HueFromPointer(Runtime::Vector2 screen) {
    auto* bar = hueBar.Get();
    if (!bar)
        return;
    const auto local = bar->ScreenPointToLocalPoint(screen);
    if (!local || bar->Size().x <= 0.f)
        return;
    // The inverse of the handle placement: 75 / 300 + 0.5 = 0.75. Clamping holds the hue at the
    // bar's end when a drag runs past it.
    hue = std::clamp(local->x / bar->Size().x + 0.5f, 0.f, 1.f);
    BuildPanelTexture();
    UpdateUI();
}

void ColorPicker::SVFromPointer(Runtime::Vector2 screen) {
    auto* panel = svPanel.Get();
    if (!panel)
        return;
    const auto local = panel->ScreenPointToLocalPoint(screen);
    if (!local || panel->Size().x <= 0.f || panel->Size().y <= 0.f)
        return;
    saturation = std::clamp(local->x / panel->Size().x + 0.5f, 0.f, 1.f);
    value = std::clamp(local->y / panel->Size().y + 0.5f, 0.f, 1.f);
    UpdateUI();
}

// The area where the drag starts owns it until it ends, so a finger sliding off the hue bar onto
// the panel keeps changing the hue.
void ColorPicker::OnBeginDrag(Runtime::PointerEventData& data) {
    if (hueBar && hueBar->ContainsScreenPoint(data.position)) {
        isDraggingHue = true;
        HueFromPointer(data.position);
    } else if (svPanel && svPanel->ContainsScreenPoint(data.position)) {
        isDraggingSV = true;
        SVFromPointer(data.position);
    }
}

void ColorPicker::OnDrag(Runtime::PointerEventData& data) {
    if (isDraggingHue)
        HueFromPointer(data.position);
    else if (isDraggingSV)
        SVFromPointer(data.position);
}

void ColorPicker::OnEndDrag(Runtime::PointerEventData&) {
    isDraggingHue = isDraggingSV = false;
}

void ColorPicker::OnPointerClick(Runtime::PointerEventData& data) {
    if (hueBar && hueBar->ContainsScreenPoint(data.position))
        HueFromPointer(data.position);
    else if (svPanel && svPanel->ContainsScreenPoint(data.position))
        SVFromPointer(data.position);
}

void ColorPicker::OnDestroy() {
    if (auto* bar = hueBarImage.Get())
        bar->sprite.reset();
    if (auto* panel = svPanelImage.Get())
        panel->sprite.reset();
    _hueTexture.reset();
    _panelTexture.reset();
}

} // namespace Zove::UI::Components
