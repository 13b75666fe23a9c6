#pragma once

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Runtime/Component.h"
#include "Runtime/Object.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zove::UI::Components {
class MutiSelectPage;
}

namespace Zove::UI::Pages {

// What the device-setting pages share: which way a read or a write goes (decided afresh each
// time, a BLE link always winning over the cloud relay), one showing of the busy overlay, and
// sheets and pickers made from their templates by name.
class SettingPath {
public:
    // The device is reachable only through the cloud: online there and no BLE link.
    static bool CloudOnly();
    // A BLE link is up, so the command layer will send rather than refuse.
    static bool BleLinked();

    // One showing of the busy overlay, hidden exactly once: by Release, or when dropped (a page
    // gone before its answer). Forget is for a command the command layer refused, which hides
    // the overlay itself.
    class Busy {
    public:
        Busy();
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        void Release();
        void Forget() { _held = false; }

    private:
        bool _held = true;
    };

    // Builds "bundle:Template" (or a template of `defaultBundle`) under `parent`; nullptr, logged,
    // when it cannot be loaded.
    static Runtime::Object* Create(const std::string& name, Runtime::Object* parent,
                                   const std::string& defaultBundle);
    // Writes one record: over BLE through `bleWrite` (which sends the record with the callback it
    // is given) or, cloud-only, through the cloud relay with the same command and bytes. The busy
    // overlay shows for the write. `done(ok, overBle)` runs on the main thread (over BLE posted to
    // the next frame when `post` is set) and never once `owner` is gone.
    using BleWrite = std::function<void(std::function<void(bool)>)>;
    static void Write(const Runtime::Component& owner, uint8_t command, std::vector<uint8_t> bytes,
                      BleWrite bleWrite, std::function<void(bool ok, bool overBle)> done, bool post = true);

    // Reads one record over BLE with the busy overlay shown; `done(record)` runs one frame after the
    // answer, never once `owner` is gone. The overlay goes after `done`, so a read that `done`
    // starts keeps it up without a flicker.
    template <typename Record>
    static void Read(const Runtime::Component& owner,
                     void (Bluetooth::BLECommunicationManager::*read)(
                         Bluetooth::BLECommunicationManager::ReadCallback<Record>),
                     std::function<void(Record)> done) {
        auto* comm = Bluetooth::BLECommunicationManager::Instance();
        if (!comm)
            return;
        auto busy = std::make_shared<Busy>();
        if (!BleLinked())
            busy->Forget(); // refused: the command layer hides the overlay itself
        (comm->*read)([busy, token = owner.Liveness(),
                       done = std::move(done)](Bluetooth::Protocol::ReadReply<Record> reply) {
            Core::Loom::QueueOnMainThread([busy, token, done, record = reply.Record] {
                if (!token.expired() && done)
                    done(record);
                busy->Release();
            });
        });
    }

    // An option sheet made from its template under `parent`, showing `selected`. With `takeBack`
    // the back key cancels the sheet, and `restoreBack` runs whenever the sheet goes without a
    // choice (cancel button or back key).
    static Components::MutiSelectPage* OpenSheet(const std::string& name, Runtime::Object* parent,
                                                 const std::string& defaultBundle, int selected,
                                                 std::function<void(int)> onConfirm,
                                                 std::function<void(int)> onClick, bool takeBack,
                                                 std::function<void()> restoreBack);

    // The language text of a key, or the key itself without a language service or a text.
    static std::string Text(const std::string& key);

private:
    static Runtime::Task<> Relay(std::weak_ptr<void> owner, uint8_t command, std::vector<uint8_t> bytes,
                                 std::function<void(bool, bool)> done);
};

} // namespace Zove::UI::Pages
