#pragma once

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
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
// time, a BLE link always winning over the cloud relay), the busy overlay as a write or a page
// holds it, and sheets and pickers made from their templates by name or cloned from the page.
class SettingPath {
public:
    // The device is reachable only through the cloud: online there and no BLE link.
    static bool CloudOnly();
    // A BLE link is up, so the command layer will send rather than refuse.
    static bool BleLinked();

    // One showing of the busy overlay, hidden exactly once: by Release, or when dropped (a page
    // gone before its answer). Forget is for a command the command layer refused, which hides
    // the overlay itself; a showing for a command is forgotten from the start when it will be.
    class Busy {
    public:
        struct ForCommand {};
        Busy();
        explicit Busy(ForCommand);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        void Release();
        void Forget() { _held = false; }
        bool Held() const { return _held; }

    private:
        bool _held = true;
    };

    // The showings one page holds. Each is hidden once, by its answer or at the latest when the
    // page goes (this member with it): a late answer then hides nothing the page did not show.
    class BusyHold {
    public:
        BusyHold() = default;
        BusyHold(const BusyHold&) = delete;
        BusyHold& operator=(const BusyHold&) = delete;
        std::weak_ptr<Busy> Show();
        std::weak_ptr<Busy> Show(Busy::ForCommand);
        // Hides the showing when it is still up; Shown tells whether it is.
        static void Hide(const std::weak_ptr<Busy>& showing);
        static bool Shown(const std::weak_ptr<Busy>& showing);
        void Release() { _held.clear(); }

    private:
        std::weak_ptr<Busy> Keep(std::shared_ptr<Busy> showing);
        std::vector<std::shared_ptr<Busy>> _held;
    };

    // Builds "bundle:Template" (or a template of `defaultBundle`) under `parent`; nullptr, logged,
    // when it cannot be loaded.
    static Runtime::Object* Create(const std::string& name, Runtime::Object* parent,
                                   const std::string& defaultBundle);
    // How a write shows the busy overlay. Without a hold the write keeps its showing until its
    // answer; with the page's hold it goes with the page at the latest. Relays always show it;
    // `overBle` shows it for a BLE write too. `post` hands the BLE answer to the next frame.
    struct WriteBusy {
        BusyHold* hold = nullptr;
        bool overBle = true;
        bool post = true;
    };
    // Writes one record: over BLE through `bleWrite` (which sends the record with the callback it
    // is given) or, cloud-only, through the cloud relay with the same command and bytes.
    // `done(ok, overBle)` runs on the main thread and never once `owner` is gone.
    using BleWrite = std::function<void(std::function<void(bool)>)>;
    static void Write(const Runtime::Component& owner, uint8_t command, std::vector<uint8_t> bytes,
                      BleWrite bleWrite, std::function<void(bool ok, bool overBle)> done, WriteBusy busy);
    static void Write(const Runtime::Component& owner, uint8_t command, std::vector<uint8_t> bytes,
                      BleWrite bleWrite, std::function<void(bool ok, bool overBle)> done);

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
        auto busy = std::make_shared<Busy>(Busy::ForCommand{});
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
    // The same, cloned from a sheet the page keeps hidden as its template, option i named by
    // texts[i]; options beyond the texts are hidden. The back key stays the page's.
    static Components::MutiSelectPage*
    OpenSheet(const Runtime::WeakRef<Components::MutiSelectPage>& prototype, Runtime::Object& parent,
              const std::vector<std::string>& texts, int selected, std::function<void(int)> onConfirm);

    // The language text of a key, or the key itself without a language service or a text.
    static std::string Text(const std::string& key);
    static std::vector<std::string> Texts(const std::vector<std::string>& keys);

private:
    // A write's showing: owned by the write itself, or only watched when the page holds it.
    struct Showing {
        std::shared_ptr<Busy> own;
        std::weak_ptr<Busy> busy;
        void Release() const;
    };
    static Showing Show(BusyHold* hold, bool forCommand);
    static Components::MutiSelectPage* Open(Runtime::Object* made, int selected,
                                            std::function<void(int)> onConfirm,
                                            std::function<void(int)> onClick);
    static Runtime::Task<> Relay(std::weak_ptr<void> owner, Showing showing, uint8_t command,
                                 std::vector<uint8_t> bytes, std::function<void(bool, bool)> done);
};

} // namespace Zove::UI::Pages
