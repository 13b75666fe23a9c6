#pragma once

#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Color.h"
#include "Runtime/UI/Events/EventHandlers.h"

#include <memory>

namespace Runtime {
class Image;
class RectTransform;
class Sprite;
} // namespace Runtime

namespace Zove::UI::Components {

// A hue bar and a saturation-value panel, each with a handle, and a preview swatch. Reported
// colours are opaque and lie on whole bytes (each channel rounded to the nearest of 0..255), so
// opening the picker on a byte colour and confirming hands back that very colour.
class ColorPicker : public Runtime::Component,
                    public Runtime::IBeginDragHandler,
                    public Runtime::IDragHandler,
                    public Runtime::IEndDragHandler,
                    public Runtime::IPointerClickHandler {
public:
    static constexpr int PANEL_SIZE = 256;
    static constexpr int HUE_STEPS = 360;

    Runtime::WeakRef<Runtime::RectTransform> hueBar;
    Runtime::WeakRef<Runtime::Image> hueBarImage;
    Runtime::WeakRef<Runtime::RectTransform> hueHandle;
    Runtime::WeakRef<Runtime::RectTransform> svPanel;
    Runtime::WeakRef<Runtime::Image> svPanelImage;
    Runtime::WeakRef<Runtime::RectTransform> svHandle;
    Runtime::WeakRef<Runtime::Image> previewImage;

    float hue = 0.f;
    float saturation = 1.f;
    float value = 1.f;
    bool isDraggingHue = false;
    bool isDraggingSV = false;
    Runtime::Color nowColor;

    Runtime::Event<Runtime::Color> OnColorChanged;
    Runtime::Event<Runtime::Color> OnColorSelected;

    void Init(Runtime::Color color);
    void SetColor(Runtime::Color color);
    void SetRGB(int r, int g, int b);
    Runtime::Color GetColor() const;
    // Destroys the picker (at the end of the frame), then reports the colour once.
    void Sure();

    void OnBeginDrag(Runtime::PointerEventData& data) override;
    void OnDrag(Runtime::PointerEventData& data) override;
    void OnEndDrag(Runtime::PointerEventData& data) override;
    void OnPointerClick(Runtime::PointerEventData& data) override;

    // Standard conversions, hue as a fraction of the circle.
    static Runtime::Color HSVToRGB(float h, float s, float v);
    static void RGBToHSV(Runtime::Color c, float& h, float& s, float& v);
    // The opaque colour with each channel on the nearest whole byte.
    static Runtime::Color OnBytes(Runtime::Color c);

    void OnDestroy() override;

private:
    void BuildHueTexture();
    void BuildPanelTexture();
    void UpdateUI();
    void HueFromPointer(Runtime::Vector2 screen);
    void SVFromPointer(Runtime::Vector2 screen);

    bool _confirmed = false;
    std::shared_ptr<Runtime::Texture2D> _hueTexture;
    std::shared_ptr<Runtime::Texture2D> _panelTexture;
};

} // namespace Zove::UI::Components
