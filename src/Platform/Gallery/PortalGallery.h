#pragma once

#include "Platform/Gallery/Gallery.h"

#include <map>
#include <memory>
#include <mutex>

namespace sdbus {
class IConnection;
class IProxy;
} // namespace sdbus

namespace Platform {

// Picks through the XDG desktop portal's file chooser (org.freedesktop.portal.FileChooser) on
// the session bus. The portal hands the app only the file the user chose, so reading needs no
// permission of its own. Its answers arrive on the bus thread and are posted to the main thread.
class PortalGallery : public Gallery {
public:
    // None when there is no session bus or no portal on it.
    static std::unique_ptr<PortalGallery> Connect();
    ~PortalGallery() override;

    bool HasReadPermission() const override { return true; }
    void RequestReadPermission(PermissionCallback done) override;
    void PickImage(std::string title, std::string mimeType, PickCallback done) override;

    struct State;

private:
    explicit PortalGallery(std::unique_ptr<sdbus::IConnection> connection);

    std::unique_ptr<sdbus::IConnection> _connection;
    std::shared_ptr<State> _state;
};

} // namespace Platform
