/*
 * Turns the camera picture into a preview and searches that preview for QR codes, raising either
 * the raw text or a MAC address cut from it. StartScan launches SetUpCamera, which opens a camera,
 * sizes the preview texture and then starts the preview, focus and scan loops. The loops share the
 * feed, the texture and the isScanning flag, and StopScan ends them before it lets go of the
 * camera. Decoding reads the texture the user sees, already cropped and turned, and can run on a
 * worker whose result is picked up by the scan loop. The native scanner at the end skips this path
 * and passes on the text it is handed.
 */
#include "UI/Pages/ConnectDevice/ScanQRcode.h"

#include "Platform/ExternalScanner.h"
#include "Platform/FileWorker.h"
#include "Platform/Qr/QrDecoder.h"
#include "Platform/ScreenAwake.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "UI/Components/ToastUI.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <regex>

namespace Zove::UI::Pages {

namespace {

constexpr const char* NO_MAC_TOAST = "100084";
constexpr const char* NO_PERMISSION_TOAST = "100085";
constexpr const char* NO_CAMERA_TOAST = "100086";

// One decode: the worker owns its copy of the pixels and writes only the result and, last, the flag.
struct DecodeItem {
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    std::optional<std::string> result;
    std::atomic<bool> done{false};
};

// One worker serves every scanner instance and is created at the first decode. WaitForDecoder
// therefore waits for the decodes of other instances too.
Platform::FileWorker& DecodeWorker() {
    static Platform::FileWorker worker;
    return worker;
}

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Six colon-separated pairs at `at` that stand alone: no hex digit, or a hex digit and ":",
// on either side (so "mac:a1:..." is not read from the "ac", nor six of seven pairs).
bool PairsAt(const std::string& text, size_t at) {
    // Six pairs of two digits and five colons make 17 characters, with the colons at offsets 2, 5,
    // 8, 11 and 14.
    if (at + 17 > text.size())
        return false;
    for (size_t k = 0; k < 17; ++k) {
        const char c = text[at + k];
        if (k % 3 == 2 ? c != ':' : !IsHex(c))
            return false;
    }
    if (at > 0 && IsHex(text[at - 1]))
        return false;
    if (at > 1 && text[at - 1] == ':' && IsHex(text[at - 2]))
        return false;
    const size_t end = at + 17;
    if (end < text.size() && IsHex(text[end]))
        return false;
    if (end + 1 < text.size() && text[end] == ':' && IsHex(text[end + 1]))
        return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------- device label

std::string ScanQRcode::ExtractMacAddress(const std::string& text) {
    // Tries the strictest form first: a "mac:" label in either case with optional colons, then
    // colon-separated pairs standing alone, then twelve hex digits in a row. The loosest form
    // comes last because other text, such as a serial number, could match it. "MAC:a1b2c3d4e5f6"
    // gives "A1:B2:C3:D4:E5:F6"; text with none of the forms gives an empty string.
    if (text.empty())
        return {};
    static const std::regex labelled("[Mm][Aa][Cc]:([0-9A-Fa-f]{2}:?[0-9A-Fa-f]{2}:?[0-9A-Fa-f]{2}:?[0-9A-Fa-"
                                     "f]{2}:?[0-9A-Fa-f]{2}:?[0-9A-Fa-f]{2})");
    static const std::regex twelve("[0-9A-Fa-f]{12}");
    std::smatch match;
    if (std::regex_search(text, match, labelled))
        return FormatMacAddress(match[1].str());
    for (size_t at = 0; at + 17 <= text.size(); ++at)
        if (PairsAt(text, at))
            return FormatMacAddress(text.substr(at, 17));
    if (std::regex_search(text, match, twelve))
        return FormatMacAddress(match[0].str());
    return {};
}

std::string ScanQRcode::FormatMacAddress(const std::string& mac) {
    // Drops colons and dashes, raises the case and puts a colon after each pair but the last, so
    // "a1-b2-c3-d4-e5-f6" becomes "A1:B2:C3:D4:E5:F6". Only the length is checked, not that the
    // characters are hex digits; ExtractMacAddress has matched those beforehand.
    std::string bare;
    for (char c : mac)
        if (c != ':' && c != '-')
            bare += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (bare.size() != 12)
        return {};
    std::string out;
    for (size_t i = 0; i < 12; i += 2) {
        if (i)
            out += ':';
        out += bare.substr(i, 2);
    }
    return out;
}

// ---------------------------------------------------------------- preview

std::pair<int, int> ScanQRcode::PreviewSize(int camW, int camH, float controlW, float controlH) {
    // The texture takes the shape of the on-screen control, with its longer side at
    // PreviewTextureLongSide: a 300 by 600 control gets a width of half that constant. Raising
    // both sides to at least 1 keeps the divisions below defined for a control without a size.
    const double w = std::max(1.0f, controlW), h = std::max(1.0f, controlH);
    int pw, ph;
    if (w >= h) {
        pw = PreviewTextureLongSide;
        ph = std::max(1, RoundEven(h / w * PreviewTextureLongSide));
    } else {
        ph = PreviewTextureLongSide;
        pw = std::max(1, RoundEven(w / h * PreviewTextureLongSide));
    }
    // The longer side may not exceed the camera's shorter side times MaxUpscaleRatio. Both sides
    // shrink by one factor, so the shape holds apart from rounding: with a limit of 240, 480 by
    // 270 becomes 240 by 135.
    const int limit = RoundEven(MaxUpscaleRatio * std::min(camW, camH));
    const int larger = std::max(pw, ph);
    if (limit < larger) {
        const double k = static_cast<double>(limit) / larger;
        pw = std::max(1, RoundEven(pw * k));
        ph = std::max(1, RoundEven(ph * k));
    }
    return {pw, ph};
}

void ScanQRcode::CutAndRotate(const Platform::CameraFrame& frame, float ratio, int pw, int ph,
                              std::vector<Runtime::Color32>& out) {
    // Cuts a centred piece out of the camera frame and turns it by a quarter: output rows run
    // against the camera's x, output columns along its y. Hence the crop swaps the sides. For a
    // 640 by 480 frame, ratio 1 and a 200 by 400 output, the crop is 400 by 200 at offset (120,
    // 140), and output row 0, column 0 reads camera pixel (519, 140).
    const int camW = frame.width, camH = frame.height;
    out.resize(static_cast<size_t>(pw) * ph);
    // A frame with too few bytes for its stated size is not read. The output still has pw times ph
    // elements, which SetPixels32 is then given.
    if (camW <= 0 || camH <= 0 || frame.rgba.size() < static_cast<size_t>(camW) * camH * 4)
        return;
    const auto* src = reinterpret_cast<const Runtime::Color32*>(frame.rgba.data());
    const double r = ratio;
    const int cropW = std::max(1, RoundEven(r * ph));
    const int cropH = std::max(1, RoundEven(r * pw));
    // The offsets turn negative when the crop is larger than the frame. The clamps below then
    // repeat the edge pixels instead of reading outside the buffer.
    const int offX = (camW - cropW) / 2;
    const int offY = (camH - cropH) / 2;
    const auto at = [&](int x, int y) { return src[static_cast<size_t>(y) * camW + x]; };

    if (r == std::floor(r)) {
        // Whole camera pixels: no blending, one read a pixel (the default ratio 1).
        const int step = static_cast<int>(r);
        // The output column is the outer loop because each one maps to a single camera row, so the
        // inner reads stay within that row.
        for (int j = 0; j < pw; ++j) {
            const int y = std::clamp(offY + step * j, 0, camH - 1);
            const Runtime::Color32* row = src + static_cast<size_t>(y) * camW;
            for (int i = 0; i < ph; ++i) {
                const int x = std::clamp(offX + step * (ph - 1 - i), 0, camW - 1);
                Runtime::Color32 c = row[x];
                c.a = 255;
                out[static_cast<size_t>(i) * pw + j] = c;
            }
        }
        return;
    }
    for (int i = 0; i < ph; ++i) {
        // Clamping the position before taking its whole part keeps x0 inside the frame, and x1
        // falls back to x0 at the last column. The same holds for y below.
        const double sx = std::clamp(offX + r * (ph - 1 - i), 0.0, camW - 1.0);
        const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, camW - 1);
        const double fx = sx - x0;
        for (int j = 0; j < pw; ++j) {
            const double sy = std::clamp(offY + r * j, 0.0, camH - 1.0);
            const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, camH - 1);
            const double fy = sy - y0;
            const auto p00 = at(x0, y0), p10 = at(x1, y0), p01 = at(x0, y1), p11 = at(x1, y1);
            // Weights the four neighbours by nearness. With fx 0.25 and fy 0, values of 100 and
            // 200 side by side give 0.75 * 100 + 0.25 * 200 = 125. Fractions are cut off, not
            // rounded.
            const auto mix = [&](uint8_t Runtime::Color32::*ch) {
                const double v = (1 - fx) * (1 - fy) * p00.*ch + fx * (1 - fy) * p10.*ch +
                                 (1 - fx) * fy * p01.*ch + fx * fy * p11.*ch;
                return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            };
            out[static_cast<size_t>(i) * pw + j] = Runtime::Color32{
                mix(&Runtime::Color32::r), mix(&Runtime::Color32::g), mix(&Runtime::Color32::b), 255};
        }
    }
}

std::vector<uint8_t> ScanQRcode::ToRgbTopFirst(const std::vector<Runtime::Color32>& pixels, int width,
                                               int height) {
    // The texture holds its bottom row first while the decoder is given the top row first, so rows
    // are copied from last to first and alpha is dropped. A 2 by 2 texture comes out in the pixel
    // order 2, 3, 0, 1. The pixel list must hold width times height entries.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    uint8_t* dst = rgb.data();
    for (int y = height - 1; y >= 0; --y) {
        const Runtime::Color32* row = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            *dst++ = row[x].r;
            *dst++ = row[x].g;
            *dst++ = row[x].b;
        }
    }
    return rgb;
}

void ScanQRcode::AdjustPreviewAspect() {
    // Needs an open feed that already reports its real size. Without a preview control or its
    // rectangle, the 1 by 1 fallback leads to a square texture, so scanning can go on with nothing
    // shown.
    const int camW = cameraFeed->Width(), camH = cameraFeed->Height();
    float w = 1, h = 1;
    auto* preview = cameraPreview.Get();
    if (preview) {
        if (auto* rt = preview->GetObject().GetComponent<Runtime::RectTransform>()) {
            w = rt->Size().x;
            h = rt->Size().y;
        }
    }
    const auto [pw, ph] = PreviewSize(camW, camH, w, h);
    if (!previewTexture || previewTexture->Width() != pw || previewTexture->Height() != ph)
        previewTexture = std::make_shared<Runtime::Texture2D>(pw, ph);
    RefreshPreview();
    if (preview) {
        preview->texture = previewTexture;
        preview->uvRect = {0, 0, 1, 1};
        // CutAndRotate has already turned the pixels, so a rotation left on the control would turn
        // the picture twice.
        if (auto* rt = preview->GetObject().GetComponent<Runtime::RectTransform>())
            rt->localRotationZ = 0.f;
    }
    _log.Info("相机尺寸 {}x{}，预览尺寸 {}x{}", camW, camH, pw, ph);
}

void ScanQRcode::RefreshPreview() {
    auto frame = cameraFeed ? cameraFeed->Frame() : nullptr;
    if (!frame || !previewTexture)
        return;
    // Skips the costly cut when the camera has delivered nothing since the last call. Zero stands
    // for "nothing shown yet", the value StopScan restores, so the first frame of a new feed gets
    // through.
    if (frame->sequence == _shownSequence && _shownSequence != 0)
        return; // nothing new from the camera
    _shownSequence = frame->sequence;
    std::vector<Runtime::Color32> pixels;
    CutAndRotate(*frame, centerCropRatio, previewTexture->Width(), previewTexture->Height(), pixels);
    previewTexture->SetPixels32(pixels);
    previewTexture->Apply();
}

// ---------------------------------------------------------------- life cycle

void ScanQRcode::StartScan() {
    // _settingUp covers the time before isScanning is true, which can be long while the permission
    // is awaited. Without it a second call would open the camera twice.
    if (isScanning || _settingUp)
        return;
    _settingUp = true;
    _routines.push_back(StartRoutine(SetUpCamera()));
}

void ScanQRcode::StopScan() {
    // Works in any state, also during set-up or when called twice, since each resource is tested
    // before release. Subscribers to the scan event are kept.
    isScanning = false;
    _settingUp = false;
    isProcessing = false;
    // The routines go first because they use the feed and the texture released below.
    for (auto& routine : _routines)
        StopRoutine(routine);
    _routines.clear();
    if (cameraFeed) {
        if (cameraFeed->IsPlaying())
            cameraFeed->Stop();
        cameraFeed.reset();
    }
    previewTexture.reset();
    if (auto* preview = cameraPreview.Get())
        preview->texture.reset();
    _shownSequence = 0;
    if (_holdsScreen) {
        _holdsScreen = false;
        Platform::ScreenAwake::Release(this);
    }
}

void ScanQRcode::Close() {
    StopScan();
    GetObject().SetActive(false);
}

void ScanQRcode::OnDestroy() {
    StopScan();
    GetObject().SetActive(false);
}

Runtime::Task<> ScanQRcode::SetUpCamera() {
    if (!Platform::CameraPermission::Instance().Has()) {
        Platform::CameraPermission::Instance().Request();
        // This wait has no time limit. Until it ends, StartScan does nothing, and StopScan is the
        // way out.
        Runtime::WaitUntil granted([] { return Platform::CameraPermission::Instance().Has(); });
        co_await granted;
    }
    if (!Platform::CameraPermission::Instance().Has()) {
        Components::ToastUI::Show(NO_PERMISSION_TOAST);
        _settingUp = false;
        co_return;
    }
    auto devices = Platform::CameraService::Instance().Devices();
    if (devices.empty()) {
        Components::ToastUI::Show(NO_CAMERA_TOAST);
        _settingUp = false;
        co_return;
    }
    // Takes the first camera that does not face the user, or the first one listed if there is
    // none.
    auto rear = std::find_if(devices.begin(), devices.end(), [](const auto& d) { return !d.isFrontFacing; });
    currentDevice = rear != devices.end() ? *rear : devices.front();
    cameraFeed = Platform::CameraService::Instance().Open(currentDevice->name, REQUESTED_WIDTH,
                                                          REQUESTED_HEIGHT, REQUESTED_FPS);
    if (!cameraFeed) {
        Components::ToastUI::Show(NO_CAMERA_TOAST);
        _settingUp = false;
        co_return;
    }
    cameraFeed->Play();
    // The preview size is derived from the feed's size, so set-up waits frame by frame until the
    // width passes 100.
    while (cameraFeed && cameraFeed->Width() <= 100)
        co_await Runtime::NextFrame();
    _log.Info("相机已启动: {} {}x{}", currentDevice->name, cameraFeed->Width(), cameraFeed->Height());
    co_await Runtime::WaitSeconds(0.3);
    cameraFeed->SetAutoFocusPoint(0.5f, 0.5f);
    // May start before isScanning is set, because it sleeps before its first look at the flag and
    // nothing here suspends in between.
    _routines.push_back(StartRoutine(FocusUpkeep()));
    AdjustPreviewAspect();
    // Must be set before the two loops below start, as each ends once it finds the flag false. The
    // texture they work on was made by AdjustPreviewAspect.
    isScanning = true;
    _settingUp = false;
    if (!_holdsScreen) {
        _holdsScreen = true;
        Platform::ScreenAwake::Hold(this);
    }
    _routines.push_back(StartRoutine(PreviewLoop()));
    _routines.push_back(StartRoutine(ScanLoop()));
}

Runtime::Task<> ScanQRcode::PreviewLoop() {
    while (isScanning && FeedPlays()) {
        RefreshPreview();
        co_await Runtime::WaitSeconds(previewUpdateInterval);
    }
}

Runtime::Task<> ScanQRcode::FocusUpkeep() {
    while (true) {
        co_await Runtime::WaitSeconds(FOCUS_UPKEEP_SECONDS);
        if (!isScanning || !cameraFeed)
            co_return;
        SoftRefocus();
    }
}

void ScanQRcode::SoftRefocus() {
    if (!FeedPlays())
        return;
    // Moves the focus point slightly off centre and back, so the feed receives a changed value yet
    // ends at the centre. An exception is only logged, otherwise it would end FocusUpkeep.
    try {
        cameraFeed->SetAutoFocusPoint(0.5f, 0.51f);
        cameraFeed->SetAutoFocusPoint(0.5f, 0.5f);
    } catch (const std::exception& e) {
        _log.Warning("softTrigger 失败: {}", e.what());
    }
}

void ScanQRcode::TriggerRefocus() {
    if (!isScanning)
        return;
    const double now = Runtime::Time::time();
    // Taps within the cooldown are dropped and do not prolong it, since the time is stored only
    // for an accepted tap.
    if (now - lastManualRefocusTime < ManualRefocusCooldown)
        return;
    lastManualRefocusTime = now;
    _log.Info("用户点击预览，触发软重新对焦");
    SoftRefocus();
}

Runtime::Task<> ScanQRcode::ScanLoop() {
    co_await Runtime::NextFrame();
    while (isScanning && FeedPlays()) {
        if (isProcessing) {
            co_await Runtime::NextFrame();
            continue;
        }
        isProcessing = true;
        if (previewTexture) {
            auto rgb = ToRgbTopFirst(previewTexture->GetPixels32(), previewTexture->Width(),
                                     previewTexture->Height());
            if (useAsyncScan) {
                // The job shares ownership of the item, so a decode still running when StopScan
                // ends this routine writes to live memory and its result is simply not read.
                auto item = std::make_shared<DecodeItem>();
                item->rgb = std::move(rgb);
                item->width = previewTexture->Width();
                item->height = previewTexture->Height();
                DecodeWorker().Submit([item] {
                    // A decode that throws a standard exception still goes on to set the flag,
                    // with no result. Without the catch, the wait below would not end.
                    try {
                        item->result = Platform::QrDecoder::DecodeRgb(item->rgb, item->width, item->height);
                    } catch (const std::exception& e) {
                        Runtime::Logger("ScanQRcode").Warning("解码异常: {}", e.what());
                    }
                    // Release here pairs with acquire in the wait, so a reader that sees the flag
                    // set also sees the finished result.
                    item->done.store(true, std::memory_order_release);
                });
                Runtime::WaitUntil finished([item] { return item->done.load(std::memory_order_acquire); });
                co_await finished;
                if (item->result && !item->result->empty())
                    ProcessScanResult(*item->result);
            } else if (auto text = Platform::QrDecoder::DecodeRgb(rgb, previewTexture->Width(),
                                                                  previewTexture->Height());
                       text && !text->empty()) {
                ProcessScanResult(*text);
            }
        }
        isProcessing = false;
        // A listener may have called StopScan while the result was raised.
        if (!isScanning)
            co_return;
        co_await Runtime::WaitSeconds(scanInterval);
    }
}

void ScanQRcode::ProcessScanResult(const std::string& text) {
    // In this mode the text goes out unchanged and the subscribers stay, so a code held in view is
    // raised again on later scans.
    if (scanType == ScanType::Other) {
        _onScanned->Raise(text);
        return;
    }
    const std::string mac = ExtractMacAddress(text);
    if (mac.empty()) {
        Components::ToastUI::Show(NO_MAC_TOAST);
        return;
    }
    _log.Info("识别到设备 MAC: {}", mac);
    // One-shot: after the raise the event goes with everything subscribed to it, also what
    // subscribed during the raise.
    _onScanned->Raise(mac);
    _onScanned = std::make_unique<Runtime::Event<std::string>>();
}

bool ScanQRcode::WaitForDecoder(double seconds) {
    // Fractions of a millisecond are cut off: 0.5 seconds waits up to 500 ms, 0.0005 not at all.
    return DecodeWorker().WaitIdle(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)));
}

// ---------------------------------------------------------------- external scanner

void NativeQRScanner::StartScan() {
    Platform::ExternalScanner::Instance().StartScan({{"SCAN_MODE", "QR_CODE_MODE"}}, 0);
}

void NativeQRScanner::OnScanResult(const std::string& text) {
    Runtime::Logger("NativeQRScanner").Info("扫码结果: {}", text);
    // The text is passed on as received, with no search for a MAC address, so that is left to the
    // subscriber.
    if (OnQRCodeScanned.SubscriberCount() > 0)
        OnQRCodeScanned.Raise(text);
}

} // namespace Zove::UI::Pages
