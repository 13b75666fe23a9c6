#pragma once

#include "Platform/Camera/CameraFeed.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"
#include "Runtime/UI/Color.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Runtime {
class RawImage;
class Texture2D;
} // namespace Runtime

namespace Zove::UI::Pages {

// The in-app QR scanner on a layer of a page: while shown it runs the rear camera, a preview
// turned by 90 degrees and cropped to the preview's shape, and a scan loop that decodes the
// preview on a worker thread. In ConnectDevice mode it reads a device label and hands over the
// device's MAC once; in Other mode it hands over the text of every code it reads.
class ScanQRcode : public Runtime::Component {
public:
    enum class ScanType { ConnectDevice = 0, Other = 1 };

    static constexpr double ManualRefocusCooldown = 0.6;
    static constexpr int PreviewTextureLongSide = 1080;
    static constexpr float MaxUpscaleRatio = 1.5f;
    static constexpr double FOCUS_UPKEEP_SECONDS = 3.0;
    static constexpr int REQUESTED_WIDTH = 3840;
    static constexpr int REQUESTED_HEIGHT = 2160;
    static constexpr int REQUESTED_FPS = 30;

    // ---- template settings ----
    Runtime::WeakRef<Runtime::RawImage> cameraPreview;
    float scanInterval = 0.05f;
    ScanType scanType = ScanType::ConnectDevice;
    bool useAsyncScan = true;
    float centerCropRatio = 1.0f;
    float previewUpdateInterval = 0.03f;

    // ---- state ----
    std::unique_ptr<Platform::CameraFeed> cameraFeed;
    std::optional<Platform::CameraDevice> currentDevice;
    bool isScanning = false;
    bool isProcessing = false;
    double lastManualRefocusTime = -10.0;
    std::shared_ptr<Runtime::Texture2D> previewTexture;

    // The result delivery. In ConnectDevice mode every subscriber is dropped after a MAC has
    // been handed over (also those that subscribed while it was handed over).
    Runtime::Event<std::string>& OnQRCodeScanned() { return *_onScanned; }

    void StartScan();
    void StopScan();
    void Close();
    void TriggerRefocus();

    // The device's MAC in a label text, normalised; empty when there is none.
    static std::string ExtractMacAddress(const std::string& text);
    // Without ":" and "-", upper-cased, as six pairs joined by ":"; empty unless 12 characters remain.
    static std::string FormatMacAddress(const std::string& mac);
    // Width and height of the preview for a feed and a preview control.
    static std::pair<int, int> PreviewSize(int camW, int camH, float controlW, float controlH);
    // The centred window of the frame turned by 90 degrees into `out` (rows from the bottom);
    // positions outside the frame read its nearest edge.
    static void CutAndRotate(const Platform::CameraFrame& frame, float ratio, int previewW, int previewH,
                             std::vector<Runtime::Color32>& out);
    // The picture as RGB bytes with the top row first, as it shows (the decoder's input).
    static std::vector<uint8_t> ToRgbTopFirst(const std::vector<Runtime::Color32>& pixels, int width,
                                              int height);

    // For tests and benchmarks: waits (bounded) until no decode is running on the worker.
    static bool WaitForDecoder(double seconds);

protected:
    void OnEnable() override { StartScan(); }
    void OnDisable() override { StopScan(); }
    void OnDestroy() override;

private:
    Runtime::Task<> SetUpCamera();
    Runtime::Task<> PreviewLoop();
    Runtime::Task<> ScanLoop();
    Runtime::Task<> FocusUpkeep();
    void AdjustPreviewAspect();
    void RefreshPreview();
    void SoftRefocus();
    void ProcessScanResult(const std::string& text);
    bool FeedPlays() const { return cameraFeed && cameraFeed->IsPlaying(); }

    std::unique_ptr<Runtime::Event<std::string>> _onScanned = std::make_unique<Runtime::Event<std::string>>();
    std::vector<Runtime::Task<>> _routines;
    bool _settingUp = false;
    bool _holdsScreen = false;
    uint64_t _shownSequence = 0;
    Runtime::Logger _log{"ScanQRcode"};
};

// Hands scanning to the system's barcode-scanner app, which answers through OnScanResult.
class NativeQRScanner : public Runtime::Component {
public:
    Runtime::Event<std::string> OnQRCodeScanned;
    void StartScan();
    void OnScanResult(const std::string& text);
};

} // namespace Zove::UI::Pages
