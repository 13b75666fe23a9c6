/*
 * Talks to BlueZ over D-Bus on one thread and keeps a local mirror of BlueZ's objects there. The
 * calling side only queues jobs and wakes the thread through an eventfd; Worker runs them, sends
 * asynchronous calls, applies signals to the mirror, and reports to the listener from the bus
 * thread. Adapter state, links and scan reports are all derived from that mirror, so a signal has
 * to update it before anything is evaluated. State and WaitIdle are the blocking calls: they wait
 * on `_looked` and `_busy`, which `_mutex` guards together with the job queue.
 */
#include "Platform/Ble/BluezBus.h"

#include <sdbus-c++/sdbus-c++.h>

#include <fmt/format.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

namespace Platform {

namespace {

constexpr const char* OBJECT_MANAGER = "org.freedesktop.DBus.ObjectManager";
constexpr const char* ADAPTER = "org.bluez.Adapter1";
constexpr const char* DEVICE = "org.bluez.Device1";
constexpr const char* GATT_SERVICE = "org.bluez.GattService1";
constexpr const char* GATT_CHARACTERISTIC = "org.bluez.GattCharacteristic1";
constexpr const char* ACCESS_DENIED = "org.freedesktop.DBus.Error.AccessDenied";

// Both limits are in microseconds: 10 s for ordinary calls, and 40 s for Connect below.
constexpr uint64_t CALL_TIMEOUT_US = 10'000'000;
// BlueZ gives up an LE connection attempt by itself well before this.
constexpr uint64_t CONNECT_TIMEOUT_US = 40'000'000;

using Properties = std::map<std::string, sdbus::Variant>;
using Interfaces = std::map<std::string, Properties>;

// std::tolower is undefined for negative values, hence the cast to unsigned char first.
std::string Lower(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Describe(const sdbus::Error& e) {
    return e.getMessage().empty() ? e.getName() : e.getName() + ": " + e.getMessage();
}

bool Denied(const sdbus::Error& e) {
    return e.getName() == ACCESS_DENIED;
}

// Both errors mean that nobody owns the name, which is treated as BlueZ being absent rather than
// as a failed call.
bool Missing(const sdbus::Error& e) {
    return e.getName() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           e.getName() == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

} // namespace

// Everything that lives on the bus thread.
struct BluezBus::Worker {
    // A link exists from the Connect job until it is lost or disconnected. `up` is set when BlueZ
    // answers Connect, and `resolved` when the services have been reported, which happens once.
    // `paths` is filled by Resolve, so Subscribe and Write find nothing before that.
    struct Link {
        std::string address;
        std::string device; // object path
        bool up = false;
        bool resolved = false;
        std::set<std::string> notifying; // characteristic paths
        std::map<std::pair<std::string, std::string>, std::string>
            paths; // lower-cased (service, characteristic)
    };

    BluezBus& bus;
    std::unique_ptr<sdbus::IConnection> connection;
    std::string connectionError;
    // Each slot keeps one signal match alive, so clearing the vector ends the signals. The slots
    // must go before the connection they belong to.
    std::vector<sdbus::Slot> matches;
    std::map<std::string, std::unique_ptr<sdbus::IProxy>> proxies; // by "destination path"
    std::string owner;     // unique name of org.bluez, empty when it is not on the bus
    bool denied = false;   // the bus policy refuses our calls to BlueZ
    std::string lookError; // another failure of the last look
    // True from the GetNameOwner call until LookDone; a second look started meanwhile joins the
    // first one.
    bool looking = false;
    std::vector<uint64_t> afterLook; // Check requests waiting for the look under way
    // Mirror of BlueZ's object tree: path, then interface, then property. GetManagedObjects fills
    // it and signals keep it current; lookups read it instead of asking BlueZ.
    std::map<std::string, Interfaces> objects;
    std::map<uint64_t, Link> links;
    // Number of the current scan, 0 for none. It is separate from `discovering`, as a new scan can
    // take over a discovery that is already running.
    uint64_t scan = 0;
    bool discovering = false; // discovery started by us
    // The last state and reason given to the listener. The reason starts empty, which no
    // evaluation produces, so the first Evaluate gets reported.
    AdapterState reported = AdapterState::NoAdapter;
    std::string reportedWhy;

    explicit Worker(BluezBus& b) : bus(b) {}

    Listener& L() { return *bus._listener; }
    void Log(Runtime::LogLevel level, const std::string& text) {
        L().OnLog(level, "[BluezBleCentral] " + text);
    }

    // --- connection -------------------------------------------------------------------------------

    bool Connected() {
        // Opens the connection on first need, and after a failure or a Drop tries again at the
        // next call. The error text is kept because Evaluate puts it into the reason.
        if (connection)
            return true;
        try {
            connection = bus._busAddress.empty()
                             ? sdbus::createSystemBusConnection()
                             : sdbus::createSessionBusConnectionWithAddress(bus._busAddress);
            connectionError.clear();
            // The matches are in place before the first question is sent, so a change that happens
            // while BlueZ answers is not missed.
            Watch();
            return true;
        } catch (const sdbus::Error& e) {
            connection.reset();
            connectionError = Describe(e);
        }
        return false;
    }

    // The last two matches name no sender, so any program on the bus could trigger them; their
    // handlers therefore check FromBluez first.
    void Watch() {
        matches.push_back(connection->addMatch("type='signal',sender='org.freedesktop.DBus',interface='org."
                                               "freedesktop.DBus',member='NameOwnerChanged',"
                                               "arg0='org.bluez'",
                                               [this](sdbus::Message& m) { OnOwnerChanged(m); }));
        matches.push_back(
            connection->addMatch("type='signal',interface='org.freedesktop.DBus.ObjectManager',path='/'",
                                 [this](sdbus::Message& m) { OnObjectManager(m); }));
        matches.push_back(connection->addMatch(
            "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
            "path_namespace='/org/bluez'",
            [this](sdbus::Message& m) { OnPropertiesChanged(m); }));
    }

    // Proxies are cached because a pending call lives only as long as its proxy. A temporary one
    // would cancel its call on leaving scope.
    sdbus::IProxy& Proxy(const std::string& destination, const std::string& path) {
        auto& p = proxies[destination + " " + path];
        if (!p)
            p = sdbus::createProxy(*connection, destination, path);
        return *p;
    }

    // One asynchronous call; `done` runs on this thread with the reply or the error, exactly once.
    void Call(const std::string& destination, const std::string& path, const char* interface,
              const char* method, const std::function<void(sdbus::MethodCall&)>& arguments,
              std::function<void(sdbus::MethodReply&, const sdbus::Error*)> done,
              uint64_t timeout = CALL_TIMEOUT_US) {
        // Shared, because both the reply callback and the `fail` path below need the same handler.
        auto handler =
            std::make_shared<std::function<void(sdbus::MethodReply&, const sdbus::Error*)>>(std::move(done));
        auto fail = [&](const sdbus::Error& e) {
            // The reply is empty on this path, so a handler has to test the error before it reads
            // anything from the reply.
            sdbus::MethodReply none;
            (*handler)(none, &e);
        };
        if (!Connected()) {
            fail(sdbus::Error("org.freedesktop.DBus.Error.Disconnected", connectionError));
            return;
        }
        bool counted = false;
        try {
            auto& proxy = Proxy(destination, path);
            auto call = proxy.createMethodCall(interface, method);
            if (arguments)
                arguments(call);
            {
                // Counted before sending, so that WaitIdle sees the call as pending from the
                // start.
                std::lock_guard lock(bus._mutex);
                ++bus._busy;
            }
            counted = true;
            proxy.callMethod(
                call,
                [this, handler](sdbus::MethodReply& reply, const sdbus::Error* error) {
                    // Reading a reply of an unexpected type throws. Catching it here keeps the
                    // exception out of the event loop and lets the count below be given back.
                    try {
                        (*handler)(reply, error);
                    } catch (const sdbus::Error& e) {
                        Log(Runtime::LogLevel::Error, "unreadable answer from BlueZ: " + Describe(e));
                    }
                    // Comes after the handler, so the results are with the listener, and any
                    // follow-up call is counted, before `_busy` can reach zero.
                    bus.Finished();
                },
                timeout);
        } catch (const sdbus::Error& e) {
            // The reply callback will not run for a call that could not be sent, so its count is
            // returned here.
            if (counted)
                bus.Finished();
            fail(e);
        }
    }

    void CallBluez(const std::string& path, const char* interface, const char* method,
                   const std::function<void(sdbus::MethodCall&)>& arguments,
                   std::function<void(sdbus::MethodReply&, const sdbus::Error*)> done,
                   uint64_t timeout = CALL_TIMEOUT_US) {
        Call(SERVICE, path, interface, method, arguments, std::move(done), timeout);
    }

    // --- looking at BlueZ -------------------------------------------------------------------------

    void Look(std::optional<uint64_t> request) {
        // The request number is stored before the `looking` test, so a check that arrives during a
        // look is answered by that same look.
        if (request)
            afterLook.push_back(*request);
        if (looking)
            return;
        // LookDone still has to run without a connection: it answers the waiting checks and
        // releases State.
        if (!Connected()) {
            LookDone();
            return;
        }
        looking = true;
        Call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
            [](sdbus::MethodCall& c) { c << std::string(SERVICE); },
            [this](sdbus::MethodReply& reply, const sdbus::Error* error) {
                if (error) {
                    SetOwner("");
                    // An absent BlueZ is an ordinary state with its own reason text, so it leaves
                    // no look error.
                    lookError = Missing(*error) ? "" : Describe(*error);
                    LookDone();
                    return;
                }
                std::string name;
                reply >> name;
                // Set directly and not through SetOwner, since links from before this look are
                // judged by Reconcile once the objects are there.
                owner = name;
                FetchObjects();
            });
    }

    void FetchObjects() {
        CallBluez("/", OBJECT_MANAGER, "GetManagedObjects", nullptr,
                  [this](sdbus::MethodReply& reply, const sdbus::Error* error) {
                      // What the previous look found must not outlive it, otherwise an old refusal
                      // would hide a working adapter.
                      lookError.clear();
                      denied = false;
                      if (error) {
                          denied = Denied(*error);
                          // BlueZ can leave the bus between GetNameOwner and this answer.
                          if (Missing(*error))
                              SetOwner("");
                          else if (!denied)
                              lookError = Describe(*error);
                          objects.clear();
                      } else {
                          // Replaced as a whole, so objects that vanished unnoticed do not linger
                          // in the mirror.
                          std::map<sdbus::ObjectPath, Interfaces> all;
                          reply >> all;
                          objects.clear();
                          for (auto& [path, interfaces] : all)
                              objects[path] = std::move(interfaces);
                      }
                      // Links are compared with the fresh objects before LookDone evaluates the
                      // adapter and answers the checks.
                      Reconcile();
                      LookDone();
                  });
    }

    // Ends a look, whether it succeeded or not. Evaluate goes first because the answers to the
    // waiting checks are taken from the state and reason it leaves behind: empty text for an
    // adapter that is on, the reason otherwise.
    void LookDone() {
        looking = false;
        Evaluate();
        const std::string why = reported == AdapterState::On ? std::string() : reportedWhy;
        // The list is emptied before the answers go out, so each request is answered once.
        auto waiting = std::move(afterLook);
        afterLook.clear();
        for (auto id : waiting)
            L().OnDone(id, why, 0);
        // Set last and under the lock, so a caller that State releases reads the state Evaluate
        // has just stored.
        std::lock_guard lock(bus._mutex);
        bus._looked = true;
        bus._changed.notify_all();
    }

    void SetOwner(const std::string& name) {
        if (name == owner && !name.empty())
            return;
        const bool had = !owner.empty();
        owner = name;
        // Only a change from present to absent costs the links; at a first look without BlueZ
        // there is nothing to lose.
        if (name.empty() && had) {
            objects.clear();
            LoseAll("BlueZ left the system bus");
        }
    }

    std::string AdapterPath() const {
        for (const auto& [path, interfaces] : objects)
            if (interfaces.count(ADAPTER))
                return path; // the map is ordered: hci0 first
        return {};
    }

    // Derives state and reason from the outermost cause inwards. The order matters: without a
    // connection the owner and adapter are empty too, and a later test would name a consequence
    // instead of the cause.
    void Evaluate() {
        AdapterState state = AdapterState::NoAdapter;
        std::string why;
        bool bad = true;
        const std::string adapter = AdapterPath();
        if (!connection) {
            why = "cannot reach the system bus (" + connectionError + ")";
        } else if (owner.empty()) {
            why = "BlueZ (org.bluez) is not on the system bus: is the bluetooth service running?";
        } else if (denied) {
            why = "the system bus policy refuses this user access to BlueZ (" + std::string(ACCESS_DENIED) +
                  "): the user must be allowed to use Bluetooth, for example as a member of the bluetooth "
                  "group";
        } else if (!lookError.empty()) {
            why = "BlueZ does not answer (" + lookError + ")";
        } else if (adapter.empty()) {
            why = "BlueZ reports no Bluetooth adapter";
        } else {
            const auto address = Text(adapter, ADAPTER, "Address").value_or("?");
            // Takes the last path element: "/org/bluez/hci0" has its last slash at index 10, so
            // the text from 11 on is "hci0".
            const auto name = adapter.substr(adapter.rfind('/') + 1);
            if (Flag(adapter, ADAPTER, "Powered").value_or(false)) {
                state = AdapterState::On;
                why = fmt::format("adapter {} ({}) is powered on", name, address);
                bad = false;
            } else {
                state = AdapterState::Off;
                why = fmt::format("adapter {} ({}) is powered off", name, address);
            }
        }
        // Stored on each evaluation, for State to read from another thread; the listener below
        // hears only of changes.
        bus._state = state;
        if (state == reported && why == reportedWhy)
            return;
        reported = state;
        reportedWhy = why;
        // Without a powered adapter neither discovery nor links survive. Clearing `discovering`
        // lets a later StartScan send its calls again.
        if (state != AdapterState::On) {
            discovering = false;
            LoseAll(why);
        }
        L().OnAdapter(state, why, bad);
    }

    // --- properties -------------------------------------------------------------------------------

    const sdbus::Variant* Find(const std::string& path, const char* interface, const char* name) const {
        // The pointer leads into `objects` and holds only until that entry changes, so callers
        // copy the value out at once.
        auto o = objects.find(path);
        if (o == objects.end())
            return nullptr;
        auto i = o->second.find(interface);
        if (i == o->second.end())
            return nullptr;
        auto p = i->second.find(name);
        return p == i->second.end() ? nullptr : &p->second;
    }

    template <typename T>
    std::optional<T> Get(const std::string& path, const char* interface, const char* name) const {
        const auto* v = Find(path, interface, name);
        // A property of another type counts as absent, so callers fall back to their default
        // instead of having to catch an exception.
        if (!v || !v->containsValueOfType<T>())
            return std::nullopt;
        return v->get<T>();
    }
    std::optional<std::string> Text(const std::string& p, const char* i, const char* n) const {
        return Get<std::string>(p, i, n);
    }
    std::optional<bool> Flag(const std::string& p, const char* i, const char* n) const {
        return Get<bool>(p, i, n);
    }
    // Object paths are a D-Bus type of their own, so Text would find no value for such a property.
    std::optional<std::string> PathOf(const std::string& p, const char* i, const char* n) const {
        auto v = Get<sdbus::ObjectPath>(p, i, n);
        return v ? std::optional<std::string>(*v) : std::nullopt;
    }

    // --- signals ----------------------------------------------------------------------------------

    bool FromBluez(const sdbus::Message& m) const { return !owner.empty() && m.getSender() == owner; }

    // When BlueZ goes, links and objects are dropped at once. When it comes, a new look rebuilds
    // the mirror.
    void OnOwnerChanged(sdbus::Message& m) {
        std::string name, before, after;
        m >> name >> before >> after;
        if (name != SERVICE)
            return;
        if (after.empty()) {
            SetOwner("");
            Evaluate();
        } else {
            // Taken over before the look, because FromBluez would otherwise discard signals from
            // the new owner until the look is finished.
            owner = after;
            Look(std::nullopt);
        }
    }

    void OnObjectManager(sdbus::Message& m) {
        if (!FromBluez(m))
            return;
        const std::string member = m.getMemberName();
        if (member == "InterfacesAdded") {
            sdbus::ObjectPath path;
            Interfaces added;
            m >> path >> added;
            // Adds to an existing entry if there is one, as BlueZ may announce further interfaces
            // on a path that is already known.
            auto& object = objects[path];
            for (auto& [name, props] : added)
                object[name] = std::move(props);
            // Only the values were moved out above; the names in `added` are still there to be
            // tested.
            if (added.count(DEVICE))
                Report(path);
            if (added.count(ADAPTER))
                Evaluate();
        } else if (member == "InterfacesRemoved") {
            sdbus::ObjectPath path;
            std::vector<std::string> removed;
            m >> path >> removed;
            auto o = objects.find(path);
            if (o == objects.end())
                return;
            // Interfaces can go one by one, and the object itself goes with its last one.
            for (const auto& name : removed)
                o->second.erase(name);
            if (o->second.empty())
                objects.erase(o);
            // Runs after the mirror is updated, and also when the path still carries other
            // interfaces.
            if (std::find(removed.begin(), removed.end(), DEVICE) != removed.end())
                DeviceGone(path);
            if (std::find(removed.begin(), removed.end(), ADAPTER) != removed.end())
                Evaluate();
        }
    }

    void OnPropertiesChanged(sdbus::Message& m) {
        if (!FromBluez(m))
            return;
        std::string interface;
        Properties changed;
        std::vector<std::string> invalidated;
        m >> interface >> changed >> invalidated;
        const std::string path = m.getPath();
        auto o = objects.find(path);
        if (o == objects.end() || !o->second.count(interface))
            return; // not announced yet
        // Changed values are written first and invalidated ones erased. An invalidated property
        // arrives without a value, so keeping the old one would serve stale data.
        auto& props = o->second[interface];
        for (auto& [name, value] : changed)
            props[name] = value;
        for (const auto& name : invalidated)
            props.erase(name);

        if (interface == ADAPTER) {
            Evaluate();
        } else if (interface == DEVICE) {
            // The test on `changed` matters: a missing flag also reads as false, and without the
            // test any other property change could end the link.
            if (changed.count("Connected") && !Flag(path, DEVICE, "Connected").value_or(false))
                LinkDown(path);
            // Services may be resolved before Connect has been answered. Such a link is not `up`
            // yet and is skipped here; the Connect reply then checks the flag itself.
            if (changed.count("ServicesResolved") && Flag(path, DEVICE, "ServicesResolved").value_or(false))
                for (auto& [id, link] : links)
                    if (link.device == path && link.up)
                        Resolve(id);
            // Either property marks a fresh advertisement. If RSSI has been invalidated, Report
            // finds none and stays silent.
            if (changed.count("RSSI") || changed.count("ManufacturerData"))
                Report(path);
        } else if (interface == GATT_CHARACTERISTIC && changed.count("Value")) {
            const auto uuid = Text(path, GATT_CHARACTERISTIC, "UUID").value_or("");
            const auto value =
                Get<std::vector<uint8_t>>(path, GATT_CHARACTERISTIC, "Value").value_or(Bytes{});
            // The value is handed to those links that subscribed to this very path, so one signal
            // can reach several links or none.
            for (auto& [id, link] : links)
                if (link.notifying.count(path))
                    L().OnValue(id, uuid, value);
        }
    }

    // --- scanning ---------------------------------------------------------------------------------

    void Report(const std::string& path) {
        // Builds a report from the mirror, not from the signal, so properties that did not change
        // this time are included too. Missing name or address gives an empty text.
        if (scan == 0)
            return;
        // The adapter is the first in path order; devices seen by another adapter are not
        // reported.
        if (PathOf(path, DEVICE, "Adapter").value_or("") != AdapterPath())
            return;
        const auto rssi = Get<int16_t>(path, DEVICE, "RSSI");
        if (!rssi)
            return; // a device BlueZ remembers but does not hear now
        BleScanReport report;
        report.address = Text(path, DEVICE, "Address").value_or("");
        report.name = Text(path, DEVICE, "Name").value_or("");
        report.rssi = *rssi;
        if (auto data = Get<std::map<uint16_t, sdbus::Variant>>(path, DEVICE, "ManufacturerData");
            data && !data->empty()) {
            // Uses the entry with the lowest company number and puts that number in front, low
            // byte first: company 0x1234 with data 01 02 gives 34 12 01 02.
            const auto& [company, value] = *data->begin();
            report.manufacturerData = {static_cast<uint8_t>(company & 0xFF),
                                       static_cast<uint8_t>(company >> 8)};
            if (value.containsValueOfType<std::vector<uint8_t>>()) {
                const auto bytes = value.get<std::vector<uint8_t>>();
                report.manufacturerData.insert(report.manufacturerData.end(), bytes.begin(), bytes.end());
            }
        }
        L().OnReport(scan, report);
    }

    void StartScan(uint64_t id) {
        // Set before the tests below, so a scan that meets a running discovery receives its
        // reports under the new number without another call.
        scan = id;
        const std::string adapter = AdapterPath();
        if (adapter.empty() || reported != AdapterState::On) {
            Log(Runtime::LogLevel::Warning, "cannot scan: " + reportedWhy);
            return;
        }
        if (discovering)
            return;
        // Set ahead of the answer so that a second StartScan does not send the calls twice; a
        // refusal resets it.
        discovering = true;
        // DuplicateData asks BlueZ to keep signalling repeated advertisements, which is what keeps
        // the reports coming for a device already seen.
        Properties filter{{"Transport", sdbus::Variant(std::string("le"))},
                          {"DuplicateData", sdbus::Variant(true)}};
        if (!bus._nameKeyword.empty())
            filter["Pattern"] = sdbus::Variant(bus._nameKeyword);
        CallBluez(
            adapter, ADAPTER, "SetDiscoveryFilter", [filter](sdbus::MethodCall& c) { c << filter; },
            [this](sdbus::MethodReply&, const sdbus::Error* error) {
                if (error)
                    Log(Runtime::LogLevel::Warning,
                        "discovery filter refused, scanning unfiltered: " + Describe(*error));
            });
        // Sent without waiting for the filter's answer. Messages to one receiver keep their order,
        // so BlueZ sees the filter first, and a refused filter does not prevent the scan.
        CallBluez(adapter, ADAPTER, "StartDiscovery", nullptr,
                  [this](sdbus::MethodReply&, const sdbus::Error* error) {
                      if (!error)
                          return;
                      discovering = false;
                      Log(Runtime::LogLevel::Error, "scan refused: " + Describe(*error));
                  });
    }

    void StopScan() {
        // Zero silences Report at once, even while BlueZ is still discovering.
        scan = 0;
        if (!discovering)
            return;
        discovering = false;
        const std::string adapter = AdapterPath();
        // With the adapter gone there is nobody left to send the stop to.
        if (adapter.empty())
            return;
        CallBluez(adapter, ADAPTER, "StopDiscovery", nullptr,
                  [this](sdbus::MethodReply&, const sdbus::Error* error) {
                      if (error)
                          Log(Runtime::LogLevel::Warning, "stopping the scan failed: " + Describe(*error));
                  });
    }

    // --- links ------------------------------------------------------------------------------------

    std::string DevicePath(const std::string& address) const {
        // The same device can appear under several adapters, so address and adapter must both
        // match. The address is compared without regard to case; an empty result means BlueZ does
        // not know the device.
        const std::string adapter = AdapterPath();
        for (const auto& [path, interfaces] : objects) {
            if (!interfaces.count(DEVICE))
                continue;
            if (Lower(Text(path, DEVICE, "Address").value_or("")) == Lower(address) &&
                PathOf(path, DEVICE, "Adapter").value_or("") == adapter)
                return path;
        }
        return {};
    }

    void Lose(uint64_t id, const std::string& why) {
        // The erase decides whether the listener is told, so a link that is already gone is not
        // reported again.
        if (links.erase(id))
            L().OnLinkLost(id, why);
    }

    void LoseAll(const std::string& why) {
        // Numbers are copied first, since Lose erases from the map being walked.
        std::vector<uint64_t> ids;
        for (auto& [id, link] : links)
            ids.push_back(id);
        for (auto id : ids)
            Lose(id, why);
    }

    void DeviceGone(const std::string& path) {
        // Takes links in any phase, including those still connecting; `up` is remembered only to
        // word the reason.
        std::vector<std::pair<uint64_t, bool>> gone;
        for (auto& [id, link] : links)
            if (link.device == path)
                gone.emplace_back(id, link.up);
        for (auto& [id, up] : gone) {
            const std::string address = links[id].address;
            Lose(id, up ? "device " + address + " disappeared"
                        : "device " + address + " disappeared while connecting");
        }
    }

    void LinkDown(const std::string& path) {
        std::vector<uint64_t> down;
        // A link that is not up yet is left alone, because the answer to its Connect call settles
        // it.
        for (auto& [id, link] : links)
            if (link.device == path && link.up)
                down.push_back(id);
        for (auto id : down)
            Lose(id, "the link to " + links[id].address + " was lost");
    }

    // After a fresh look: links whose device went away in between are lost.
    void Reconcile() {
        // A link still connecting survives as long as its device exists; one that is up also needs
        // the Connected flag. After a failed look the mirror is empty, so all links are lost.
        std::vector<uint64_t> ids;
        for (auto& [id, link] : links)
            if (!objects.count(link.device) ||
                (link.up && !Flag(link.device, DEVICE, "Connected").value_or(false)))
                ids.push_back(id);
        for (auto id : ids)
            Lose(id, "device " + links[id].address + " is no longer connected");
    }

    void Connect(uint64_t id, const std::string& address) {
        // Refusals are reported as a lost link although no entry was made, which gives the caller
        // the same ending as a failed attempt.
        if (reported != AdapterState::On) {
            L().OnLinkLost(id, "cannot connect to " + address + ": " + reportedWhy);
            return;
        }
        const std::string path = DevicePath(address);
        if (path.empty()) {
            L().OnLinkLost(id, "BlueZ knows no device " + address + " (a scan has to see it first)");
            return;
        }
        Link link;
        link.address = address;
        link.device = path;
        // Stored before the call, because its reply handler, and a device that disappears
        // meanwhile, look for this entry.
        links[id] = std::move(link);
        CallBluez(
            path, DEVICE, "Connect", nullptr,
            [this, id, address](sdbus::MethodReply&, const sdbus::Error* error) {
                // The link is looked up again by number, since up to 40 s may have passed and a
                // pointer kept from before could be stale.
                auto it = links.find(id);
                if (it == links.end())
                    return; // abandoned or lost meanwhile
                if (error) {
                    Lose(id, "connecting to " + address + " failed (" + Describe(*error) + ")");
                    return;
                }
                it->second.up = true;
                // Comes before Resolve, so the listener hears that the link is up before it hears
                // of the services.
                L().OnLinkUp(id);
                // BlueZ may have set the flag before answering, and that signal was skipped
                // because the link was not up.
                if (Flag(it->second.device, DEVICE, "ServicesResolved").value_or(false))
                    Resolve(id);
            },
            CONNECT_TIMEOUT_US);
    }

    // The link must exist, as `at` throws otherwise. Both the Connect reply and the
    // ServicesResolved signal lead here, and the `resolved` flag lets only the first one through.
    void Resolve(uint64_t id) {
        auto& link = links.at(id);
        if (link.resolved)
            return;
        link.resolved = true;
        std::vector<GattService> services;
        // The tree is not nested in the mirror, so ownership is read from properties: a service
        // names its device, a characteristic names its service.
        for (const auto& [path, interfaces] : objects) {
            if (!interfaces.count(GATT_SERVICE) ||
                PathOf(path, GATT_SERVICE, "Device").value_or("") != link.device)
                continue;
            GattService service{Text(path, GATT_SERVICE, "UUID").value_or(""), {}};
            for (const auto& [chr, chrInterfaces] : objects) {
                if (!chrInterfaces.count(GATT_CHARACTERISTIC) ||
                    PathOf(chr, GATT_CHARACTERISTIC, "Service").value_or("") != path)
                    continue;
                const auto uuid = Text(chr, GATT_CHARACTERISTIC, "UUID").value_or("");
                service.characteristics.push_back(uuid);
                // Lower-case keys let later requests use any spelling. If the same pair of UUIDs
                // occurs twice, the last path in map order stays.
                link.paths[{Lower(service.uuid), Lower(uuid)}] = chr;
            }
            services.push_back(std::move(service));
        }
        L().OnResolved(id, services);
    }

    void Disconnect(uint64_t id) {
        auto it = links.find(id);
        if (it == links.end())
            return;
        const std::string path = it->second.device;
        const std::string address = it->second.address;
        // Erased first and without OnLinkLost, as the caller asked for it. A Connect reply or
        // Connected signal that arrives later finds no link and does nothing.
        links.erase(it);
        if (!objects.count(path))
            return;
        CallBluez(path, DEVICE, "Disconnect", nullptr,
                  [this, address](sdbus::MethodReply&, const sdbus::Error* error) {
                      // NotConnected is no failure here: the device may have dropped the link
                      // first, or the attempt had not got that far.
                      if (error && error->getName() != "org.bluez.Error.NotConnected")
                          Log(Runtime::LogLevel::Warning,
                              "disconnecting " + address + " failed: " + Describe(*error));
                  });
    }

    void DisconnectAll() {
        StopScan();
        // Disconnect erases entries, so the numbers are gathered beforehand.
        std::vector<uint64_t> ids;
        for (auto& [id, link] : links)
            ids.push_back(id);
        for (auto id : ids)
            Disconnect(id);
    }

    // The characteristic of a live link, or the reason there is none (already answered).
    std::string Characteristic(uint64_t id, const std::string& service, const std::string& characteristic,
                               uint64_t request) {
        auto it = links.find(id);
        if (it == links.end() || !it->second.up) {
            L().OnDone(request, "not connected", 0);
            return {};
        }
        auto found = it->second.paths.find({Lower(service), Lower(characteristic)});
        // The path was noted when services were resolved and may have vanished since, so it is
        // checked against the mirror. An empty return means the request has been answered and the
        // caller must not answer it again.
        if (found == it->second.paths.end() || !objects.count(found->second)) {
            L().OnDone(request, "characteristic " + characteristic + " not found", 0);
            return {};
        }
        return found->second;
    }

    void Subscribe(uint64_t id, const std::string& service, const std::string& characteristic,
                   uint64_t request) {
        const std::string path = Characteristic(id, service, characteristic, request);
        if (path.empty())
            return;
        links[id].notifying.insert(path); // values may come before the answer
        CallBluez(path, GATT_CHARACTERISTIC, "StartNotify", nullptr,
                  [this, id, path, request](sdbus::MethodReply&, const sdbus::Error* error) {
                      if (error) {
                          // The link may have ended while the request was pending, and indexing
                          // the map would create an empty one.
                          if (auto it = links.find(id); it != links.end())
                              it->second.notifying.erase(path);
                          L().OnDone(request, "StartNotify failed (" + Describe(*error) + ")", 0);
                          return;
                      }
                      L().OnDone(request, "", 0);
                  });
    }

    void Write(uint64_t id, const std::string& service, const std::string& characteristic, const Bytes& bytes,
               bool withResponse, uint64_t request) {
        const std::string path = Characteristic(id, service, characteristic, request);
        if (path.empty())
            return;
        // "request" asks the device to acknowledge the write, "command" sends it without a
        // response.
        Properties options{{"type", sdbus::Variant(std::string(withResponse ? "request" : "command"))}};
        // The first lambda may capture by reference because Call runs it before returning. The
        // second runs much later and copies what it needs.
        CallBluez(
            path, GATT_CHARACTERISTIC, "WriteValue", [&](sdbus::MethodCall& c) { c << bytes << options; },
            [this, request](sdbus::MethodReply&, const sdbus::Error* error) {
                L().OnDone(request, error ? "write failed (" + Describe(*error) + ")" : "", 0);
            });
    }

    void Mtu(uint64_t id, uint64_t request) {
        // Answered from the mirror without asking BlueZ. The largest MTU among the device's
        // characteristics counts, a missing one as 0: values 0 and 247 give 247. If none is known,
        // or the link is gone, the default is returned.
        int mtu = 0;
        if (auto it = links.find(id); it != links.end()) {
            for (const auto& [path, interfaces] : objects) {
                if (!interfaces.count(GATT_CHARACTERISTIC))
                    continue;
                const auto svc = PathOf(path, GATT_CHARACTERISTIC, "Service").value_or("");
                if (PathOf(svc, GATT_SERVICE, "Device").value_or("") != it->second.device)
                    continue;
                mtu = std::max(mtu,
                               static_cast<int>(Get<uint16_t>(path, GATT_CHARACTERISTIC, "MTU").value_or(0)));
            }
        }
        L().OnDone(request, "", mtu > 0 ? mtu : DEFAULT_MTU);
    }

    void Ping(uint64_t request) {
        // With nobody to ask, the request is answered at once so that its waiter is not left
        // hanging.
        if (owner.empty() || !connection) {
            L().OnDone(request, "", 0);
            return;
        }
        // Goes to the owner's unique name, the sender of BlueZ's signals. Even an error completes
        // the round trip, so it is not passed on.
        Call(owner, "/", "org.freedesktop.DBus.Peer", "Ping", nullptr,
             [this, request](sdbus::MethodReply&, const sdbus::Error*) { L().OnDone(request, "", 0); });
    }

    // --- loop -------------------------------------------------------------------------------------

    void Loop() {
        // This first look is not a queued job, which is why State and WaitIdle test `_looked` as
        // well as the count.
        Look(std::nullopt);
        for (;;) {
            if (connection) {
                try {
                    // Handles one message per call and is repeated until nothing is left, because
                    // messages already read into the connection's queue would not wake poll.
                    while (connection->processPendingRequest()) {
                    }
                } catch (const sdbus::Error& e) {
                    Log(Runtime::LogLevel::Error, "the bus connection failed: " + Describe(e));
                    Drop();
                }
            }
            std::deque<std::function<void(Worker&)>> jobs;
            {
                std::unique_lock lock(bus._mutex);
                // Stopping wins over work: jobs still queued at this point are not run.
                if (bus._stop)
                    return;
                // Swapped out so that jobs run without the mutex; they take it themselves through
                // Call, and other threads can go on queueing.
                jobs.swap(bus._jobs);
            }
            for (auto& job : jobs) {
                job(*this);
                // Calls started by the job are already counted. A check goes 1 for the job, 2 with
                // GetNameOwner, 1 after this line, 2 with GetManagedObjects, 1, and 0 after the
                // last reply.
                bus.Finished();
            }
            if (!jobs.empty())
                continue; // their calls may already be answered
            // poll ignores an entry with descriptor -1, so without a connection only the wake-up
            // counts and the thread sleeps until a job or the stop arrives.
            pollfd fds[2] = {{bus._wake, POLLIN, 0}, {-1, 0, 0}};
            int timeout = -1;
            if (connection) {
                const auto data = connection->getEventLoopPollData();
                fds[1] = {data.fd, data.events, 0};
                // The connection supplies the time until its next pending call expires; sleeping
                // longer would delay that timeout.
                timeout = data.getPollTimeout();
            }
            ::poll(fds, connection ? 2 : 1, timeout);
            // Reading resets the eventfd to zero. Several wake-ups merge into one, which is enough
            // because the loop takes the whole queue.
            if (fds[0].revents & POLLIN) {
                uint64_t n = 0;
                [[maybe_unused]] auto r = ::read(bus._wake, &n, sizeof n);
            }
        }
    }

    // Proxies and matches refer to the connection and go before it. Evaluate comes last, when
    // everything is empty, so it reports the bus as unreachable and ends the links. Nothing
    // reconnects here; the next call does that through Connected.
    void Drop() {
        proxies.clear();
        matches.clear();
        connection.reset();
        connectionError = "the connection was closed";
        owner.clear();
        objects.clear();
        Evaluate();
    }

    ~Worker() {
        // Pending calls are cancelled with their proxies; their answers never come.
        proxies.clear();
        matches.clear();
        connection.reset();
    }
};

// The thread starts in the last step, because it uses the eventfd and the listener at once. The
// listener may be called before this constructor has returned.
BluezBus::BluezBus(std::string busAddress, std::string nameKeyword, std::shared_ptr<Listener> listener)
    : _busAddress(std::move(busAddress)), _nameKeyword(std::move(nameKeyword)),
      _listener(std::move(listener)) {
    _wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    _thread = std::thread([this] { Run(); });
}

// The flag is set before the wake-up, so the woken loop sees it. Joining means this must not run
// on the bus thread; the descriptor is closed only once the thread no longer polls it.
BluezBus::~BluezBus() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] auto w = ::write(_wake, &one, sizeof one);
    if (_thread.joinable())
        _thread.join();
    ::close(_wake);
}

// An exception leaving a thread would end the process, so it is logged here. However the loop
// ends, `_looked` and the zeroed count then release callers blocked in State or WaitIdle.
void BluezBus::Run() {
    Worker worker(*this);
    try {
        worker.Loop();
    } catch (const std::exception& e) {
        worker.Log(Runtime::LogLevel::Error, std::string("the bus thread stopped: ") + e.what());
    }
    std::lock_guard lock(_mutex);
    _looked = true;
    _busy = 0;
    _changed.notify_all();
}

// Job and count change under one lock, so WaitIdle cannot see a queued job as idle. The eventfd
// keeps its count, so a wake-up sent while the thread is busy makes the next poll return at once.
void BluezBus::Enqueue(std::function<void(Worker&)> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
        ++_busy;
    }
    const uint64_t one = 1;
    [[maybe_unused]] auto w = ::write(_wake, &one, sizeof one);
}

void BluezBus::Finished() {
    std::lock_guard lock(_mutex);
    // Waiters are woken only when the count reaches zero; the first test keeps it from going below
    // that.
    if (_busy > 0 && --_busy == 0)
        _changed.notify_all();
}

// If the time runs out first, the value held at that moment is returned.
AdapterState BluezBus::State(std::chrono::milliseconds firstLook) {
    std::unique_lock lock(_mutex);
    _changed.wait_for(lock, firstLook, [this] { return _looked; });
    return _state.load();
}

bool BluezBus::WaitIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(_mutex);
    // The count alone would not do, as it can be zero before the first look has sent its first
    // call.
    return _changed.wait_for(lock, limit, [this] { return _busy == 0 && _looked; });
}

// The answer comes through OnDone at the end of the look, with an empty text if the adapter is on.
void BluezBus::Check(uint64_t request) {
    Enqueue([request](Worker& w) { w.Look(request); });
}
void BluezBus::StartScan(uint64_t scan) {
    Enqueue([scan](Worker& w) { w.StartScan(scan); });
}
void BluezBus::StopScan() {
    Enqueue([](Worker& w) { w.StopScan(); });
}
void BluezBus::Connect(uint64_t link, const std::string& address) {
    Enqueue([link, address](Worker& w) { w.Connect(link, address); });
}
void BluezBus::Disconnect(uint64_t link) {
    Enqueue([link](Worker& w) { w.Disconnect(link); });
}
void BluezBus::DisconnectAll() {
    Enqueue([](Worker& w) { w.DisconnectAll(); });
}
void BluezBus::Subscribe(uint64_t link, const std::string& service, const std::string& characteristic,
                         uint64_t request) {
    // Captures by value, since the caller's strings may be gone when the job runs.
    Enqueue([=](Worker& w) { w.Subscribe(link, service, characteristic, request); });
}
void BluezBus::Write(uint64_t link, const std::string& service, const std::string& characteristic,
                     Bytes bytes, bool withResponse, uint64_t request) {
    Enqueue([=, bytes = std::move(bytes)](Worker& w) {
        w.Write(link, service, characteristic, bytes, withResponse, request);
    });
}
void BluezBus::Mtu(uint64_t link, uint64_t request) {
    Enqueue([link, request](Worker& w) { w.Mtu(link, request); });
}
void BluezBus::Ping(uint64_t request) {
    Enqueue([request](Worker& w) { w.Ping(request); });
}

} // namespace Platform
