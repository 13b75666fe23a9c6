#pragma once

#include "Platform/Ble/BleCentral.h"
#include "Platform/Ble/BluetoothAdapter.h"
#include "Runtime/Log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Platform {

// BlueZ's documented D-Bus API (org.bluez Adapter1, Device1, GattService1, GattCharacteristic1 and
// the ObjectManager signals), spoken on a thread of its own: the D-Bus connection is never touched
// anywhere else. Requests may come from any thread; they run on that thread in order, and every
// call there is asynchronous. What it learns goes to its Listener, on that thread. Links are
// named by the caller's ids.
class BluezBus {
public:
    using Bytes = std::vector<uint8_t>;

    struct GattService {
        std::string uuid;
        std::vector<std::string> characteristics; // their UUIDs
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        // The adapter as the app should see it, with the reason in plain words; only on a change.
        virtual void OnAdapter(AdapterState state, const std::string& why, bool bad) = 0;
        virtual void OnReport(uint64_t scan, const BleScanReport& report) = 0;
        virtual void OnLinkUp(uint64_t link) = 0;
        virtual void OnResolved(uint64_t link, const std::vector<GattService>& services) = 0;
        virtual void OnLinkLost(uint64_t link, const std::string& why) = 0;
        virtual void OnValue(uint64_t link, const std::string& characteristic, const Bytes& value) = 0;
        // A request answered: error empty on success; value carries the MTU for Mtu().
        virtual void OnDone(uint64_t request, const std::string& error, int value) = 0;
        virtual void OnLog(Runtime::LogLevel level, const std::string& line) = 0;
    };

    static constexpr const char* SERVICE = "org.bluez";
    static constexpr int DEFAULT_MTU = 23;

    // An empty address means the system bus (which honours DBUS_SYSTEM_BUS_ADDRESS).
    BluezBus(std::string busAddress, std::string nameKeyword, std::shared_ptr<Listener> listener);
    ~BluezBus();
    BluezBus(const BluezBus&) = delete;
    BluezBus& operator=(const BluezBus&) = delete;

    // Looks at BlueZ afresh; OnDone with the reason when the adapter cannot be used.
    void Check(uint64_t request);
    void StartScan(uint64_t scan);
    void StopScan();
    // OnLinkUp, OnResolved, then OnValue until OnLinkLost, which also reports a refusal.
    void Connect(uint64_t link, const std::string& address);
    // Ends a link or an attempt at BlueZ; no OnLinkLost follows.
    void Disconnect(uint64_t link);
    void DisconnectAll();
    void Subscribe(uint64_t link, const std::string& service, const std::string& characteristic,
                   uint64_t request);
    void Write(uint64_t link, const std::string& service, const std::string& characteristic, Bytes bytes,
               bool withResponse, uint64_t request);
    // The MTU BlueZ exchanged with the device.
    void Mtu(uint64_t link, uint64_t request);
    // OnDone after a round trip to BlueZ: whatever it sent before has been handled by then.
    void Ping(uint64_t request);

    // The adapter state, waiting at most `firstLook` for the first look at BlueZ.
    AdapterState State(std::chrono::milliseconds firstLook);
    // True once no request is queued and no call awaits its answer, within `limit`.
    bool WaitIdle(std::chrono::milliseconds limit);

private:
    struct Worker;

    void Enqueue(std::function<void(Worker&)> job);
    void Run();
    void Finished();

    std::string _busAddress;
    std::string _nameKeyword;
    std::shared_ptr<Listener> _listener;

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::function<void(Worker&)>> _jobs;
    int _busy = 0; // queued jobs plus calls awaiting their answer
    bool _stop = false;
    bool _looked = false;
    std::atomic<AdapterState> _state{AdapterState::NoAdapter};
    int _wake = -1; // eventfd
    std::thread _thread;
};

} // namespace Platform
