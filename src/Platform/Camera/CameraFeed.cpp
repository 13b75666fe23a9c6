/*
 * Chooses a camera backend by name and holds the process-wide camera service and camera
 * permission. Each sits in a function-local static slot that Instance fills with a default when it
 * finds it empty. ReplaceInstance destroys the former object, so a reference taken from Instance
 * earlier must not be used after it.
 */
#include "Platform/Camera/CameraFeed.h"

#include "Platform/Camera/ScriptedCamera.h"
#include "Platform/Camera/V4l2Camera.h"
#include "Runtime/Log.h"

namespace Platform {

namespace {

const Runtime::Logger kLog("CameraService");

std::unique_ptr<CameraService>& CameraSlot() {
    static std::unique_ptr<CameraService> service;
    return service;
}

// A desktop asks no one: the camera device's file permissions decide.
class GrantedPermission : public CameraPermission {
public:
    bool Has() override { return true; }
    void Request() override {}
};

std::unique_ptr<CameraPermission>& PermissionSlot() {
    static std::unique_ptr<CameraPermission> permission;
    return permission;
}

} // namespace

// Takes the frame once, so the null test and the read concern the same picture even if a backend
// thread publishes another meanwhile.
int CameraFeed::Width() const {
    auto frame = Frame();
    return frame ? frame->width : 0;
}

int CameraFeed::Height() const {
    auto frame = Frame();
    return frame ? frame->height : 0;
}

std::unique_ptr<CameraService> CameraService::Create(const std::string& backend, const std::string& folder) {
    if (backend == "scripted")
        return ScriptedCamera::FromFolder(folder);
    // An empty name means v4l2 by default and is not worth a warning.
    if (backend != "v4l2" && !backend.empty())
        kLog.Warning("unknown camera backend '{}', using v4l2", backend);
    return std::make_unique<V4l2Camera>();
}

CameraService& CameraService::Instance() {
    auto& slot = CameraSlot();
    // Also true after ReplaceInstance(nullptr), which thereby brings the default back at the next
    // call.
    if (!slot)
        slot = std::make_unique<V4l2Camera>();
    return *slot;
}

void CameraService::ReplaceInstance(std::unique_ptr<CameraService> service) {
    CameraSlot() = std::move(service);
}

CameraPermission& CameraPermission::Instance() {
    auto& slot = PermissionSlot();
    if (!slot)
        slot = std::make_unique<GrantedPermission>();
    return *slot;
}

void CameraPermission::ReplaceInstance(std::unique_ptr<CameraPermission> permission) {
    PermissionSlot() = std::move(permission);
}

} // namespace Platform
