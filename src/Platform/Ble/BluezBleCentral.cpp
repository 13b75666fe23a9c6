/*
 * Keeps the main-thread side of BLE links, scans and requests, and matches results from the bus
 * thread to the callbacks that callers gave. A call stores its callbacks in `_links`, `_waiting`
 * or `_onReport` under a number from `_nextId` and hands that number to `_bus`. Results return
 * with the number through Inbox, which posts them to the dispatcher; the maps have no lock, so
 * callers must stay on the main thread too. A number that is no longer stored marks a late result,
 * which is dropped. Instances come from Create, which wires the inbox before the bus starts.
 */
#include "Platform/Ble/BluezBleCentral.h"

#include "Platform/Ble/BluezBus.h"
#include "Runtime/Dispatcher.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Platform {

namespace {

const Runtime::Logger log("BluezBleCentral");

// The cast keeps std::tolower within its allowed range; passing it a negative char would be
// undefined behaviour.
std::string Lower(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// Takes what the bus thread learns over to the main thread.
class BluezBleCentral::Inbox final : public BluezBus::Listener {
public:
    explicit Inbox(std::weak_ptr<BluezBleCentral> central) : _central(std::move(central)) {}

    // The state is not stored here, because Query reads it from the bus object; this only logs the
    // reason.
    void OnAdapter(AdapterState, const std::string& why, bool bad) override {
        Deliver([why, bad](BluezBleCentral&) {
            if (bad)
                log.Error(why);
            else
                log.Info(why);
        });
    }
    // A report queued before StopScan or a newer Scan carries the old number and is dropped. After
    // StopScan `_scan` is 0, a number no scan is given.
    void OnReport(uint64_t scan, const BleScanReport& report) override {
        Deliver([scan, report](BluezBleCentral& c) {
            if (scan == c._scan && c._onReport)
                c._onReport(report);
        });
    }
    void OnLinkUp(uint64_t id) override {
        Deliver([id](BluezBleCentral& c) {
            auto it = c._links.find(id);
            if (it == c._links.end())
                return;
            auto cb = it->second.onConnected;
            if (cb)
                cb(it->second.address);
        });
    }
    void OnResolved(uint64_t id, const std::vector<BluezBus::GattService>& services) override {
        Deliver([id, services](BluezBleCentral& c) {
            auto it = c._links.find(id);
            if (it == c._links.end())
                return;
            auto& link = it->second;
            // Live skips the link until this point, so Subscribe and Write throw when called from
            // onConnected and work from onService onwards.
            link.connected = true;
            // The whole set is filled before the first callback, so a callback may subscribe to a
            // characteristic that has not been announced yet. Keys are lower case: "2A37" is
            // stored as "2a37", while callbacks get the spelling the bus gave.
            for (const auto& s : services)
                for (const auto& chr : s.characteristics)
                    link.known.emplace(Lower(s.uuid), Lower(chr));
            // Copies: a callback may end the link.
            const std::string address = link.address;
            auto onService = link.onService;
            auto onCharacteristic = link.onCharacteristic;
            for (const auto& s : services) {
                if (onService)
                    onService(address, s.uuid);
                for (const auto& chr : s.characteristics) {
                    // A callback may have called Disconnect, so the link is looked up again before
                    // each characteristic and the rest are not announced once it is gone.
                    if (!c._links.count(id))
                        return;
                    if (onCharacteristic)
                        onCharacteristic(address, s.uuid, chr);
                }
            }
        });
    }
    // Also ends an attempt that never connected. A link that Disconnect removed is no longer
    // found, so its onDisconnected does not run a second time.
    void OnLinkLost(uint64_t id, const std::string& why) override {
        Deliver([id, why](BluezBleCentral& c) {
            auto it = c._links.find(id);
            if (it == c._links.end())
                return;
            log.Warning(why);
            // Callback and address are copied and the link erased first, so the callback already
            // finds the link gone and can connect to the same address again.
            auto cb = it->second.onDisconnected;
            const std::string address = it->second.address;
            c._links.erase(it);
            if (cb)
                cb(address);
        });
    }
    void OnValue(uint64_t id, const std::string&, const BluezBus::Bytes& value) override {
        Deliver([id, value](BluezBleCentral& c) {
            auto it = c._links.find(id);
            if (it == c._links.end() || !it->second.onNotify)
                return;
            auto cb = it->second.onNotify;
            cb(it->second.address, it->second.subscribed, value);
        });
    }
    void OnDone(uint64_t request, const std::string& error, int value) override {
        Deliver([request, error, value](BluezBleCentral& c) {
            auto it = c._waiting.find(request);
            if (it == c._waiting.end())
                return;
            // Moved out and erased before it runs, so that the callback runs once and may itself
            // add requests to `_waiting`.
            auto done = std::move(it->second);
            c._waiting.erase(it);
            if (done)
                done(error, value);
        });
    }
    void OnLog(Runtime::LogLevel level, const std::string& line) override {
        Deliver([level, line](BluezBleCentral&) { Runtime::Log::Write(level, line); });
    }

private:
    // Runs on the bus thread and must not touch the central there. The weak pointer is locked
    // inside the posted action, so results for a destroyed central vanish, and the bus thread
    // never holds the last reference, whose release would make that thread join itself.
    void Deliver(std::function<void(BluezBleCentral&)> action) {
        Runtime::Dispatcher::Deliver([weak = _central, action = std::move(action)] {
            if (auto c = weak.lock())
                action(*c);
        });
    }

    std::weak_ptr<BluezBleCentral> _central;
};

std::shared_ptr<BluezBleCentral> BluezBleCentral::Create(Options options) {
    std::shared_ptr<BluezBleCentral> central(new BluezBleCentral(std::move(options)));
    // The inbox needs a weak pointer to the finished shared object, so it cannot be made in the
    // constructor. The bus comes last because its thread starts at once and reports to the inbox.
    central->_inbox = std::make_shared<Inbox>(central);
    central->_bus = std::make_unique<BluezBus>(central->_options.busAddress, central->_options.nameKeyword,
                                               central->_inbox);
    return central;
}

BluezBleCentral::BluezBleCentral(Options options) : _options(std::move(options)) {}

BluezBleCentral::~BluezBleCentral() {
    // Joins the bus thread while the other members still exist.
    _bus.reset();
}

// Stores `done` until OnDone brings the same number back. The number has to go to a bus call that
// answers it, or the entry stays; an empty `done` is allowed.
uint64_t BluezBleCentral::Await(Done done) {
    const uint64_t id = _nextId++;
    _waiting.emplace(id, std::move(done));
    return id;
}

// Finds a link whose services are resolved, ignoring the case of the address. The pointer is good
// until that link is erased.
BluezBleCentral::Link* BluezBleCentral::Live(const std::string& address, uint64_t* id) {
    for (auto& [key, link] : _links) {
        if (link.connected && Lower(link.address) == Lower(address)) {
            if (id)
                *id = key;
            return &link;
        }
    }
    return nullptr;
}

// Waits until the first look at BlueZ is finished or `firstLook` has run out; once that look is
// done it returns at once.
AdapterState BluezBleCentral::Query() {
    return _bus->State(_options.firstLook);
}

bool BluezBleCentral::Settle(std::chrono::milliseconds limit) {
    return _bus->WaitIdle(limit);
}

bool BluezBleCentral::Sync(std::chrono::milliseconds limit) {
    // D-Bus keeps the order of one sender's messages, so signals BlueZ sent before its reply are
    // handled before it. The empty callback is enough, since WaitIdle does the waiting.
    _bus->Ping(Await(nullptr));
    return _bus->WaitIdle(limit);
}

// The check ends with an empty text when the adapter is on, and otherwise with the reason, which
// goes to `fail`. An adapter that is merely off therefore fails too.
void BluezBleCentral::Initialize(bool, bool, std::function<void()> ok,
                                 std::function<void(const std::string&)> fail, bool) {
    // Desktop Linux asks no location permission for BLE; being allowed on the bus is what counts.
    _bus->Check(Await([ok = std::move(ok), fail = std::move(fail)](const std::string& error, int) {
        if (error.empty()) {
            if (ok)
                ok();
        } else if (fail) {
            fail(error);
        }
    }));
}

void BluezBleCentral::Deinitialize(std::function<void()> done) {
    // Links are dropped without running their onDisconnected callbacks; what the bus still reports
    // for them finds no entry.
    _links.clear();
    _scan = 0;
    _onReport = nullptr;
    _bus->DisconnectAll();
    // Queued behind DisconnectAll, so `done` runs only after the bus thread has worked through
    // that job.
    _bus->Ping(Await([done = std::move(done)](const std::string&, int) {
        if (done)
            done();
    }));
}

void BluezBleCentral::Scan(std::function<void(const BleScanReport&)> onReport) {
    // Links, scans and requests share one counter that starts at 1, which leaves 0 free to mean
    // "no scan".
    _scan = _nextId++;
    _onReport = std::move(onReport);
    _bus->StartScan(_scan);
}

void BluezBleCentral::StopScan() {
    _scan = 0;
    _onReport = nullptr;
    _bus->StopScan();
}

void BluezBleCentral::Connect(const std::string& address, AddressCallback onConnected,
                              ServiceCallback onService, CharacteristicCallback onCharacteristic,
                              AddressCallback onDisconnected) {
    const uint64_t id = _nextId++;
    Link link;
    link.address = address;
    link.onConnected = std::move(onConnected);
    link.onService = std::move(onService);
    link.onCharacteristic = std::move(onCharacteristic);
    link.onDisconnected = std::move(onDisconnected);
    _links.emplace(id, std::move(link));
    _bus->Connect(id, address);
}

void BluezBleCentral::Disconnect(const std::string& address, AddressCallback done) {
    // Numbers are collected first because erasing inside the loop would invalidate its iterator.
    // Attempts still connecting match as well.
    std::vector<uint64_t> ids;
    for (auto& [id, link] : _links)
        if (Lower(link.address) == Lower(address))
            ids.push_back(id);
    for (auto id : ids) {
        auto callback = _links[id].onDisconnected;
        const std::string spelled = _links[id].address;
        _links.erase(id);
        _bus->Disconnect(id);
        if (callback)
            Runtime::Dispatcher::Deliver([callback, spelled] { callback(spelled); });
    }
    // `done` runs only if a link matched; for an unknown address nothing is called.
    if (done && !ids.empty()) {
        Runtime::Dispatcher::Deliver([weak = weak_from_this(), done, address] {
            if (weak.lock())
                done(address);
        });
    }
}

void BluezBleCentral::RequestMtu(const std::string& address, int mtu,
                                 std::function<void(const std::string&, int)> granted) {
    uint64_t id = 0;
    // Without a live link the answer is still posted rather than given inside the call, and is
    // capped at the default MTU.
    if (!Live(address, &id)) {
        Runtime::Dispatcher::Deliver([weak = weak_from_this(), granted, address, mtu] {
            if (weak.lock() && granted)
                granted(address, std::min(mtu, BluezBus::DEFAULT_MTU));
        });
        return;
    }
    // BlueZ exchanges the MTU by itself when it connects; what it settled on is reported.
    _bus->Mtu(id, Await([granted, address, mtu](const std::string&, int exchanged) {
                  if (granted)
                      granted(address, std::min(mtu, exchanged));
              }));
}

void BluezBleCentral::RequestHighConnectionPriority() {
    if (_priorityNoted)
        return;
    _priorityNoted = true;
    log.Info("BlueZ chooses the connection interval itself; no priority is requested");
}

void BluezBleCentral::Subscribe(const std::string& address, const std::string& service,
                                const std::string& characteristic,
                                std::function<void(const std::string&)> subscribed, NotifyCallback onNotify) {
    uint64_t id = 0;
    auto* link = Live(address, &id);
    // A missing link or characteristic throws inside the call; a refusal by BlueZ comes later, is
    // logged, and leaves `subscribed` uncalled.
    if (!link)
        throw std::runtime_error("not connected: " + address);
    if (!link->known.count({Lower(service), Lower(characteristic)}))
        throw std::runtime_error("characteristic not found: " + characteristic);
    // Set before the request goes out, because values can arrive ahead of its answer.
    link->onNotify = std::move(onNotify);
    link->subscribed = characteristic;
    _bus->Subscribe(
        id, service, characteristic,
        Await([subscribed = std::move(subscribed), characteristic](const std::string& error, int) {
            if (!error.empty()) {
                log.Error("subscribing to " + characteristic + " failed: " + error);
                return;
            }
            if (subscribed)
                subscribed(characteristic);
        }));
}

void BluezBleCentral::Write(const std::string& address, const std::string& service,
                            const std::string& characteristic, std::span<const uint8_t> bytes,
                            bool withResponse, std::function<void(const std::string&)> written) {
    uint64_t id = 0;
    auto* link = Live(address, &id);
    if (!link)
        throw std::runtime_error("not connected: " + address);
    if (!link->known.count({Lower(service), Lower(characteristic)}))
        throw std::runtime_error("characteristic not found: " + characteristic);
    // The bytes are copied, since the span need only stay valid during this call while the write
    // happens later on the bus thread. As with Subscribe, a failure is logged and `written` is not
    // called.
    _bus->Write(id, service, characteristic, BluezBus::Bytes(bytes.begin(), bytes.end()), withResponse,
                Await([written = std::move(written), characteristic, address](const std::string& error, int) {
                    if (!error.empty()) {
                        log.Error("writing to " + address + " failed: " + error);
                        return;
                    }
                    if (written)
                        written(characteristic);
                }));
}

} // namespace Platform
