/*
 * Plays a Bluetooth central and its peripherals in memory, with every delayed effect queued on the
 * dispatcher through Later. State mostly changes at the call, while the callback follows as a
 * delivery. A caller initialises, connects, waits for the characteristic, subscribes and then
 * writes. Written bytes pass through the link's frame decoder to Answer, which applies the
 * scripted rules or asks the device; Shape cuts the reply into chunks and Send notifies them.
 * Scans and links carry ids, so a delivery queued for an earlier one finds a mismatch and does
 * nothing.
 */
#include "Platform/Ble/SimulatedBleCentral.h"

#include "Runtime/Dispatcher.h"
#include "Runtime/Time.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <stdexcept>

namespace Platform {

// Shared ownership is required: the deliveries hold weak_from_this(), which is empty for an object
// no shared_ptr owns, and their actions would then be skipped.
std::shared_ptr<SimulatedBleCentral> SimulatedBleCentral::Create() {
    return std::make_shared<SimulatedBleCentral>();
}

SimulatedBleCentral::Bytes SimulatedBleCentral::ManufacturerData(const std::string& mac, uint16_t companyId) {
    // The company id goes first, low byte first: 0x1234 becomes 34 12. The loop then reads two hex
    // digits and skips one separator, so a 17-character address adds six bytes. A pair that does
    // not start with a hex digit makes std::stoi throw.
    Bytes out{static_cast<uint8_t>(companyId & 0xFF), static_cast<uint8_t>(companyId >> 8)};
    for (size_t i = 0; i + 1 < mac.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoi(mac.substr(i, 2), nullptr, 16)));
    return out;
}

std::string SimulatedBleCentral::Upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

SimulatedBleCentral::Peripheral& SimulatedBleCentral::AddPeripheral(Peripheral peripheral) {
    _peripherals.push_back(std::move(peripheral));
    return _peripherals.back();
}

// Case is ignored, and the first match wins if an address was added twice. The result is null for
// an unknown address.
SimulatedBleCentral::Peripheral* SimulatedBleCentral::FindPeripheral(const std::string& address) {
    for (auto& p : _peripherals)
        if (Upper(p.address) == Upper(address))
            return &p;
    return nullptr;
}

std::shared_ptr<SimulatedDevice> SimulatedBleCentral::Device(const std::string& address) {
    auto* p = FindPeripheral(address);
    return p ? p->device : nullptr;
}

// A link entry exists from the moment of the request, but counts here only once Connect's last
// step has set connected.
bool SimulatedBleCentral::IsLinked(const std::string& address) const {
    auto it = _links.find(Upper(address));
    return it != _links.end() && it->second.connected;
}

// --- timing -------------------------------------------------------------------------------------

double SimulatedBleCentral::Now() {
    // Inside a delivery its own time; inside a frame the frame's.
    return Runtime::Dispatcher::DeliveryTime().value_or(Runtime::Time::time());
}

void SimulatedBleCentral::Later(double delay, std::function<void()> action) {
    // The delay counts from Now(), so chained steps add up exactly: an action delivered at 10.0
    // that asks for 0.5 more lands at 10.5, whatever the frame rate. Negative delays count as
    // zero.
    ++_inFlight;
    Runtime::Dispatcher::DeliverAt(Now() + std::max(0.0, delay),
                                   [weak = weak_from_this(), action = std::move(action)] {
                                       // The lock is held while the action runs, so the central
                                       // cannot be destroyed under it.
                                       auto self = weak.lock();
                                       if (!self)
                                           return;
                                       // Counted down before the action, so that an action looking
                                       // at the count does not find itself still in flight.
                                       --self->_inFlight;
                                       action();
                                   });
}

// --- adapter and initialisation -----------------------------------------------------------------

AdapterState SimulatedBleCentral::Query() {
    if (adapterQueryThrows)
        throw std::runtime_error("adapter query failed");
    return _adapter;
}

void SimulatedBleCentral::SetAdapterState(AdapterState state) {
    _adapter = state;
    if (state == AdapterState::On)
        return;
    // Switching the radio off ends scans and links; the central then needs initialising again.
    _initialized = false;
    _scanning = false;
    // Addresses are copied first because EndLink erases from _links, which would invalidate the
    // iterator of a loop over the map. Attempts that are not yet connected are ended and reported
    // as well.
    std::vector<std::string> addresses;
    for (auto& [key, link] : _links)
        addresses.push_back(link.address);
    for (auto& a : addresses)
        EndLink(a, true);
}

void SimulatedBleCentral::Initialize(bool, bool, std::function<void()> ok,
                                     std::function<void(const std::string&)> fail,
                                     bool askLocationPermission) {
    ++initializeCalls;
    lastAskedLocationPermission = askLocationPermission;
    std::string error = initError;
    // The adapter's state outranks a missing permission, and both replace a preset initError.
    if (_adapter != AdapterState::On)
        error = "Bluetooth adapter is off";
    else if (askLocationPermission && !locationPermissionGranted)
        error = "Location permission denied";
    // An error containing "Service not found" still leaves the central initialised, although fail
    // is called. The flag is set now, while the callback comes after initDelay.
    if (error.empty() || error.find("Service not found") != std::string::npos)
        _initialized = true;
    Later(initDelay, [ok = std::move(ok), fail = std::move(fail), error] {
        if (error.empty()) {
            if (ok)
                ok();
        } else if (fail) {
            fail(error);
        }
    });
}

void SimulatedBleCentral::Deinitialize(std::function<void()> done) {
    ++deinitializeCalls;
    _initialized = false;
    _scanning = false;
    // Links vanish here without onDisconnected, unlike in SetAdapterState. Connection steps and
    // notifications already queued find no link and do nothing.
    _links.clear();
    Later(deinitDelay, [done = std::move(done)] {
        if (done)
            done();
    });
}

// --- scanning -----------------------------------------------------------------------------------

void SimulatedBleCentral::Scan(std::function<void(const BleScanReport&)> onReport) {
    _scanning = true;
    _onReport = std::move(onReport);
    // A new id ends the report chains of an earlier scan. Each peripheral known now gets a chain
    // of its own; one added later is heard only from the next Scan on.
    const uint64_t id = ++_scanId;
    for (size_t i = 0; i < _peripherals.size(); ++i) {
        Later(_peripherals[i].firstReportDelay, [weak = weak_from_this(), i, id] {
            if (auto self = weak.lock())
                self->Advertise(i, id);
        });
    }
}

void SimulatedBleCentral::Advertise(size_t index, uint64_t scanId) {
    if (!_scanning || scanId != _scanId || index >= _peripherals.size())
        return;
    const auto& p = _peripherals[index];
    // A linked peripheral stops advertising.
    if (p.inRange && !IsLinked(p.address) && _onReport)
        _onReport({p.address, p.name, p.rssi, p.manufacturerData});
    // The chain goes on even when nothing was reported, so a peripheral that comes back in range
    // or loses its link is heard again within the same scan.
    Later(p.reportInterval, [weak = weak_from_this(), index, scanId] {
        if (auto self = weak.lock())
            self->Advertise(index, scanId);
    });
}

void SimulatedBleCentral::StopScan() {
    _scanning = false;
    ++_scanId;
}

// --- links --------------------------------------------------------------------------------------

SimulatedBleCentral::Link* SimulatedBleCentral::FindLink(const std::string& address) {
    auto it = _links.find(Upper(address));
    return it == _links.end() ? nullptr : &it->second;
}

// With several connected links, the first in the map's order is returned.
SimulatedBleCentral::Link* SimulatedBleCentral::LinkedLink() {
    for (auto& [key, link] : _links)
        if (link.connected)
            return &link;
    return nullptr;
}

void SimulatedBleCentral::Connect(const std::string& address, AddressCallback onConnected,
                                  ServiceCallback onService, CharacteristicCallback onCharacteristic,
                                  AddressCallback onDisconnected) {
    ++connectRequests;
    auto* p = FindPeripheral(address);
    auto& link = _links[Upper(address)]; // a second request replaces the first
    // Resetting the entry drops the old subscription, MTU and half-received frame. The replaced
    // link gets no onDisconnected, and its queued steps fail the id check below.
    link = Link{};
    link.id = _nextLinkId++;
    link.address = p ? p->address : address;
    link.onDisconnected = onDisconnected;
    // The entry stays in _links even though no step is queued, so a later Disconnect still finds
    // the attempt and reports its end.
    if (!_initialized || !p || !p->inRange || !p->device)
        return; // nobody answers: the caller times out
    const uint64_t id = link.id;
    const std::string a = p->address;
    // Each step asks this first, as the link may have been ended or replaced since it was queued.
    // The raw pointer stays valid after the local lock is gone because Later keeps the central
    // alive during the action.
    auto alive = [weak = weak_from_this(), key = Upper(address), id]() -> Link* {
        auto self = weak.lock();
        if (!self)
            return nullptr;
        auto* l = self->FindLink(key);
        return l && l->id == id ? l : nullptr;
    };
    if (p->refuseConnection) {
        Later(p->connectDelay, [weak = weak_from_this(), alive, a, onDisconnected] {
            if (!alive())
                return;
            // The entry goes before the callback runs, so a callback that connects again at once
            // does not have its new link erased.
            if (auto self = weak.lock())
                self->_links.erase(Upper(a));
            if (onDisconnected)
                onDisconnected(a);
        });
        return;
    }
    // The delays are cumulative: 0.1, 0.2 and 0.3 put the three steps at 0.1, 0.3 and 0.6.
    const double t1 = p->connectDelay;
    const double t2 = t1 + p->serviceDelay;
    const double t3 = t2 + p->characteristicDelay;
    Later(t1, [alive, a, onConnected] {
        if (alive() && onConnected)
            onConnected(a);
    });
    Later(t2, [alive, a, onService] {
        if (alive() && onService)
            onService(a, SERVICE_UUID);
    });
    Later(t3, [alive, a, onCharacteristic] {
        auto* l = alive();
        if (!l)
            return;
        // Set before the callback, so that the callback can subscribe or write straight away; both
        // throw on a link that is not connected.
        l->connected = true;
        if (onCharacteristic)
            onCharacteristic(a, SERVICE_UUID, CHARACTERISTIC_UUID);
    });
}

void SimulatedBleCentral::EndLink(const std::string& address, bool tell) {
    auto it = _links.find(Upper(address));
    if (it == _links.end())
        return;
    // Callback and address are copied before the erase. The address argument may be the link's own
    // string, as when Answer calls, so it must not be read afterwards. Queuing the callback keeps
    // it from running in the middle of the caller's work.
    auto callback = it->second.onDisconnected;
    const std::string a = it->second.address;
    _links.erase(it);
    if (tell && callback)
        Later(0.0, [callback, a] { callback(a); });
}

void SimulatedBleCentral::Disconnect(const std::string& address, AddressCallback done) {
    disconnectRequests.push_back(address);
    // Must be read before EndLink removes the entry. For a known link both onDisconnected and done
    // are queued; for an unknown address neither is.
    const bool known = FindLink(address) != nullptr;
    EndLink(address, true);
    Later(0.0, [done, address, known] {
        if (done && known)
            done(address);
    });
}

void SimulatedBleCentral::DropLink(const std::string& address) {
    EndLink(address, true);
}

void SimulatedBleCentral::RequestMtu(const std::string& address, int mtu,
                                     std::function<void(const std::string&, int)> granted) {
    mtuRequests.push_back(mtu);
    // The smaller value wins: 512 asked with a grant of 185 gives 185. It applies to the link at
    // once, and the answer is queued even without a link.
    const int value = std::min(mtu, mtuGrant);
    if (auto* link = FindLink(address))
        link->mtu = value;
    Later(0.0, [granted, address, value] {
        if (granted)
            granted(address, value);
    });
}

void SimulatedBleCentral::RequestHighConnectionPriority() {
    ++priorityRequests;
}

void SimulatedBleCentral::Subscribe(const std::string& address, const std::string& service,
                                    const std::string& characteristic,
                                    std::function<void(const std::string&)> subscribed,
                                    NotifyCallback onNotify) {
    auto* link = FindLink(address);
    if (!link || !link->connected)
        throw std::runtime_error("not connected: " + address);
    if (service != SERVICE_UUID || characteristic != CHARACTERISTIC_UUID)
        throw std::runtime_error("characteristic not found: " + characteristic);
    // A link has one subscription, so a second call replaces the first. Notifications can flow
    // from here on, before subscribed is called.
    link->onNotify = std::move(onNotify);
    link->subscribedCharacteristic = characteristic;
    Later(0.0, [subscribed, characteristic] {
        if (subscribed)
            subscribed(characteristic);
    });
}

void SimulatedBleCentral::Write(const std::string& address, const std::string& service,
                                const std::string& characteristic, std::span<const uint8_t> bytes,
                                bool withResponse, std::function<void(const std::string&)> written) {
    // Recorded ahead of the checks, so the list also holds writes that go on to throw. Here
    // withResponse is only noted and does not change the outcome.
    _writes.push_back({address, Bytes(bytes.begin(), bytes.end()), withResponse, Now()});
    if (failWrites > 0) {
        --failWrites;
        throw std::runtime_error("write failed");
    }
    auto* link = FindLink(address);
    if (!link || !link->connected)
        throw std::runtime_error("not connected: " + address);
    if (service != SERVICE_UUID || characteristic != CHARACTERISTIC_UUID)
        throw std::runtime_error("characteristic not found: " + characteristic);
    auto* peripheral = FindPeripheral(address);
    if (written)
        Later(0.0, [written, characteristic] { written(characteristic); });
    const uint64_t id = link->id;
    // The decoder belongs to the link, so a frame may span several writes. Feed returns its own
    // vector, which outlives the link if an answer drops it; that is why the link is looked up
    // again before each frame.
    for (auto& frame : link->intake.Feed(bytes)) {
        link = FindLink(address);
        if (!link || link->id != id)
            return; // dropped while answering
        Answer(*link, *peripheral, frame);
    }
}

// Rules for one command queue up: the front one serves until its times run out, and one added with
// times at 0 stays in front for good.
void SimulatedBleCentral::AddReplyRule(uint8_t command, ReplyRule rule) {
    _rules[command].push_back(std::move(rule));
}

void SimulatedBleCentral::DropLinkWhen(std::function<bool(const Frame&)> predicate) {
    _dropWhen.push_back(std::move(predicate));
}

void SimulatedBleCentral::Answer(Link& link, Peripheral& peripheral, const Frame& request) {
    // Predicates come first and see frames with a bad CRC too. Each works once: it is erased on
    // its first match, and the frame is logged but not answered.
    for (auto it = _dropWhen.begin(); it != _dropWhen.end(); ++it) {
        if ((*it)(request)) {
            _dropWhen.erase(it);
            peripheral.device->received.push_back(request);
            EndLink(link.address, true);
            return;
        }
    }
    if (request.crcOk && request.command == 0x70) {
        peripheral.device->received.push_back(request);
        ++peripheral.device->disconnectNotices;
        // EndLink destroys the object that link refers to, so nothing may touch it after this
        // call.
        if (dropOnDisconnectNotice)
            EndLink(link.address, true);
        return;
    }

    std::optional<ReplyRule> rule;
    if (auto r = _rules.find(request.command); r != _rules.end() && !r->second.empty() && request.crcOk) {
        // Copied because the erase below may destroy the original. With times = 2, the first
        // request leaves 1 and the second removes the rule. A request with a bad CRC uses up no
        // rule.
        rule = r->second.front();
        auto& front = r->second.front();
        if (front.times > 0 && --front.times == 0)
            r->second.erase(r->second.begin());
    }
    std::vector<Frame> answer;
    if (rule && rule->silent) {
        peripheral.device->received.push_back(request);
        return;
    }
    // A scripted status bypasses the device's Handle, so the request is logged by hand here.
    if (rule && rule->status) {
        peripheral.device->received.push_back(request);
        answer.push_back(SimulatedDevice::Reply(request, *rule->status, rule->payload.value_or(Bytes{})));
    } else {
        answer = peripheral.device->Handle(request);
        // A payload without a status keeps the device's own status, taken from the first data byte
        // of its answer, or 0 if that is empty.
        if (rule && rule->payload && !answer.empty())
            answer.front() = SimulatedDevice::Reply(
                request, answer.front().data.empty() ? 0 : answer.front().data[0], *rule->payload);
    }
    // Changed before Build runs, so the frame carries a valid CRC for the substituted command.
    if (rule && rule->command && !answer.empty())
        answer.front().command = *rule->command;

    std::vector<Bytes> frames;
    for (const auto& f : answer)
        frames.push_back(DeviceFrameCodec::Build(f.command, f.readWrite, f.data));
    // Copies go right behind the first frame: A B with two duplicates becomes A A A B.
    if (rule && rule->duplicates > 0 && !frames.empty())
        for (int i = 0; i < rule->duplicates; ++i)
            frames.insert(frames.begin() + 1, frames.front());

    const double delay = replyDelay + (rule ? rule->delay : 0.0);
    for (auto& [offset, chunk] : Shape(frames))
        Send(link.id, link.address, delay + offset, std::move(chunk));
}

// Turns whole frames into timed chunks. A random seed takes precedence over concatenate, and that
// over splitInto. Junk is sent even when there is no frame to follow it.
std::vector<std::pair<double, SimulatedBleCentral::Bytes>>
SimulatedBleCentral::Shape(const std::vector<Bytes>& frames) const {
    const auto& plan = chunkPlan;
    std::vector<Bytes> pieces;
    if (!plan.junkBefore.empty())
        pieces.push_back(plan.junkBefore);
    if (plan.corruptCopyBefore && !frames.empty()) {
        Bytes bad = frames.front();
        // The last byte belongs to the CRC, so the copy keeps a valid header and length but fails
        // the check.
        bad.back() ^= 0x5A;
        pieces.push_back(bad);
    }
    pieces.insert(pieces.end(), frames.begin(), frames.end());

    std::vector<Bytes> chunks;
    if (plan.randomSeed) {
        Bytes stream;
        for (auto& p : pieces)
            stream.insert(stream.end(), p.begin(), p.end());
        // Seeded afresh on each call, so a stream of the same length is cut the same way again.
        // Cuts of 1 to 40 bytes ignore frame borders.
        std::mt19937 rng(*plan.randomSeed);
        std::uniform_int_distribution<size_t> size(1, 40);
        for (size_t pos = 0; pos < stream.size();) {
            const size_t n = std::min(size(rng), stream.size() - pos);
            chunks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                                stream.begin() + static_cast<std::ptrdiff_t>(pos + n));
            pos += n;
        }
    } else if (plan.concatenate) {
        Bytes stream;
        for (auto& p : pieces)
            stream.insert(stream.end(), p.begin(), p.end());
        chunks.push_back(std::move(stream));
    } else {
        const size_t parts = static_cast<size_t>(std::max(1, plan.splitInto));
        for (auto& p : pieces) {
            // Rounded up, so at most that many parts result: 10 bytes in 4 parts gives 3, 3, 3 and
            // 1, while 9 bytes gives only three chunks.
            const size_t step = (p.size() + parts - 1) / parts;
            for (size_t pos = 0; pos < p.size(); pos += step)
                chunks.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(pos),
                                    p.begin() + static_cast<std::ptrdiff_t>(std::min(p.size(), pos + step)));
        }
    }
    std::vector<std::pair<double, Bytes>> out;
    for (size_t i = 0; i < chunks.size(); ++i)
        out.emplace_back(plan.chunkInterval * static_cast<double>(i), std::move(chunks[i]));
    return out;
}

void SimulatedBleCentral::Send(uint64_t linkId, const std::string& address, double delay, Bytes chunk) {
    Later(delay, [weak = weak_from_this(), linkId, address, chunk = std::move(chunk)] {
        auto self = weak.lock();
        if (!self)
            return;
        auto* link = self->FindLink(address);
        // Checked on delivery, not on queuing: chunks meant for a link that has since ended or
        // been replaced are dropped.
        if (!link || link->id != linkId || !link->connected || !link->onNotify)
            return;
        // A notification carries at most MTU - 3 bytes.
        const size_t most = static_cast<size_t>(std::max(1, link->mtu - 3));
        // Copies, because the callback may end the link and destroy the originals while the loop
        // is running.
        auto notify = link->onNotify;
        const std::string chr = link->subscribedCharacteristic;
        const std::string from = link->address;
        for (size_t pos = 0; pos < chunk.size(); pos += most)
            notify(from, chr,
                   Bytes(chunk.begin() + static_cast<std::ptrdiff_t>(pos),
                         chunk.begin() + static_cast<std::ptrdiff_t>(std::min(chunk.size(), pos + most))));
    });
}

void SimulatedBleCentral::Inject(std::vector<Bytes> chunks, double delay,
                                 std::optional<std::string> reportedAddress,
                                 std::optional<std::string> reportedCharacteristic) {
    Later(delay,
          [weak = weak_from_this(), chunks = std::move(chunks), reportedAddress, reportedCharacteristic] {
              auto self = weak.lock();
              if (!self)
                  return;
              // The link is chosen on delivery, and nothing happens without a subscribed one.
              // Chunks arrive in one go and are not cut to the MTU; the optional arguments replace
              // the address or characteristic that the callback is told.
              auto* link = self->LinkedLink();
              if (!link || !link->onNotify)
                  return;
              auto notify = link->onNotify;
              const std::string address = reportedAddress.value_or(link->address);
              const std::string chr = reportedCharacteristic.value_or(link->subscribedCharacteristic);
              for (const auto& c : chunks)
                  notify(address, chr, c);
          });
}

} // namespace Platform
