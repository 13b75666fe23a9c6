/*
 * Collects each HTTP request into a log record, lets a scripted fault or the router decide the
 * answer, and writes it back through httplib. The handlers set up in Start() read the body and
 * pass an Exchange to Handle(), which goes on to Dispatch() and Write() or drops the connection.
 * The endpoint groups share one router and _state. Stop() has to wake paused handlers before it
 * joins the listener thread.
 */
#include "cloud/CloudServer.h"

#include "cloud/AuthApi.h"
#include "cloud/DeviceApi.h"
#include "cloud/LoopbackServer.h"
#include "cloud/MessageApi.h"
#include "cloud/OtaApi.h"
#include "cloud/ResourceApi.h"
#include "cloud/StatsApi.h"
#include "cloud/UserApi.h"

#include <algorithm>

#include <fmt/format.h>

namespace ZoveCloud {

namespace {

constexpr const char* HOST = "127.0.0.1";
// Delayed, silent and streamed exchanges keep their worker for the whole wait, so this bounds how
// many can be held open at once.
constexpr int WORKER_THREADS = 32;

// "/a?x=1" gives "x=1"; a target without '?', or with nothing after it, gives an empty string.
std::string QueryOf(const std::string& target) {
    auto q = target.find('?');
    return q == std::string::npos ? std::string() : target.substr(q + 1);
}

} // namespace

// The references point at objects httplib owns, so an Exchange must not outlive the handler call.
struct CloudServer::Exchange {
    const httplib::Request& req;
    httplib::Response& res;
    LoggedRequest logged;
};

CloudServer::CloudServer()
    : _auth(std::make_unique<AuthApi>(_state)), _devices(std::make_unique<DeviceApi>(_state)),
      _stats(std::make_unique<StatsApi>(_state)), _ota(std::make_unique<OtaApi>(_state)),
      _messages(std::make_unique<MessageApi>(_state)), _users(std::make_unique<UserApi>(_state)),
      _resources(std::make_unique<ResourceApi>(_state)) {
    _auth->Register(_router);
    _devices->Register(_router);
    _stats->Register(_router);
    _ota->Register(_router);
    _messages->Register(_router);
    _users->Register(_router);
    _resources->Register(_router);
}

CloudServer::~CloudServer() {
    // Handlers use the members, so the listener must be joined before these are destroyed.
    Stop();
}

std::string CloudServer::BaseUrl() const {
    return fmt::format("http://{}:{}", HOST, _port);
}

// A call while running ignores its argument and gives the current port. When binding fails _server
// stays null, so Start() can be tried again.
int CloudServer::Start(int port) {
    if (_server) {
        return _port;
    }
    {
        std::lock_guard lock(_stopMutex);
        // Clears the flag an earlier Stop() left; otherwise each Pause() after a restart would
        // return at once.
        _stopping = false;
    }
    auto server = std::make_unique<LoopbackServer>();
    server->new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
    auto plain = [this](const httplib::Request& req, httplib::Response& res) {
        Exchange exchange{req, res, {}};
        Handle(exchange);
    };
    auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) {
        Exchange exchange{req, res, {}};
        if (req.is_multipart_form_data()) {
            auto& parts = exchange.logged.parts;
            // The first callback opens a part and the second appends to the newest one, as a
            // part's content can come in several chunks.
            reader(
                [&](const httplib::MultipartFormData& part) {
                    parts.push_back({part.name, part.filename, part.content_type, {}});
                    return true;
                },
                [&](const char* data, size_t size) {
                    if (!parts.empty()) {
                        parts.back().content.append(data, size);
                    }
                    return true;
                });
        } else {
            reader([&](const char* data, size_t size) {
                exchange.logged.body.append(data, size);
                return true;
            });
        }
        Handle(exchange);
    };
    server->Get(".*", plain);
    server->Delete(".*", plain);
    server->Options(".*", plain);
    server->Post(".*", withBody);
    server->Put(".*", withBody);
    server->Patch(".*", withBody);

    int bound = port == 0 ? server->bind_to_any_port(HOST) : (server->bind_to_port(HOST, port) ? port : -1);
    if (bound <= 0) {
        return 0;
    }
    _port = bound;
    // BaseUrl() reads _port, so this follows its assignment, and it comes before listening so that
    // no request meets an old address.
    _state.With([&](CloudData& d) { d.baseUrl = BaseUrl(); });
    _server = std::move(server);
    _thread = std::thread([s = _server.get()] { s->listen_after_bind(); });
    // Stop() must not run before the listener is up, or it would miss it.
    for (int i = 0; i < 5000 && !_server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return _port;
}

void CloudServer::Stop() {
    if (!_server) {
        return;
    }
    {
        // Set before the server stops: a handler still in Pause() would hold its worker, and the
        // join below would wait for it.
        std::lock_guard lock(_stopMutex);
        _stopping = true;
    }
    _stopped.notify_all();
    _server->stop();
    if (_thread.joinable()) {
        _thread.join();
    }
    // The thread works on a raw pointer to the server, so this must follow the join.
    _server.reset();
}

bool CloudServer::Pause(std::chrono::milliseconds wait) {
    std::unique_lock lock(_stopMutex);
    // wait_for gives the predicate's value, hence the negation. The predicate also catches a stop
    // that came before the wait, and the mutex is free meanwhile, so several handlers can pause
    // together.
    return !_stopped.wait_for(lock, wait, [&] { return _stopping; });
}

void CloudServer::Handle(Exchange& exchange) {
    const auto& req = exchange.req;
    auto& logged = exchange.logged;
    logged.method = req.method;
    logged.path = req.path;
    logged.query = QueryOf(req.target);
    for (const auto& [key, value] : req.params) {
        logged.params.emplace_back(key, value);
    }
    for (const auto& [key, value] : req.headers) {
        // httplib adds these itself; they are not what the client sent.
        if (key != "REMOTE_ADDR" && key != "REMOTE_PORT" && key != "LOCAL_ADDR" && key != "LOCAL_PORT") {
            logged.headers.emplace_back(key, value);
        }
    }
    // The plain handlers leave reading to httplib, which keeps the body in req.body.
    if (logged.body.empty() && logged.parts.empty()) {
        logged.body = req.body;
    }
    auto fault = _faults.Next(logged.method, logged.path);
    if (!fault) {
        // Logged once its effect is in the state, so that a test which sees the request may read
        // the state; a faulted one is logged at once, as it may be held back.
        auto reply = Dispatch(exchange);
        _requests.Add(logged);
        Write(exchange, std::move(reply), nullptr);
        return;
    }
    _requests.Add(logged);
    switch (fault->kind) {
    case FaultAction::Kind::Reply:
        Write(exchange, ApiReply::Raw(fault->status, fault->body, fault->contentType), nullptr);
        return;
    case FaultAction::Kind::Delay:
        // The endpoint has not run yet, so a stop during the delay leaves the state as it was.
        if (!Pause(fault->wait)) {
            LoopbackServer::DropCurrentConnection();
            return;
        }
        Respond(exchange, nullptr);
        return;
    case FaultAction::Kind::Silence:
        Pause(fault->wait);
        LoopbackServer::DropCurrentConnection();
        return;
    case FaultAction::Kind::Drop:
        LoopbackServer::DropCurrentConnection();
        return;
    case FaultAction::Kind::Truncate:
        // The endpoint runs in full, so its changes stay in the state although the client gets a
        // cut body.
        Respond(exchange, &*fault);
        return;
    case FaultAction::Kind::Stream:
        Write(exchange, ApiReply::EventStream(fault->pieces), nullptr);
        return;
    }
}

ApiReply CloudServer::Dispatch(const Exchange& exchange) {
    auto reply = _router.Dispatch(exchange.logged, BaseUrl(), [this](const std::string& token) {
        return _state.With([&](CloudData& d) { return d.UserOfToken(token); });
    });
    if (!reply) {
        reply = ApiReply::NotFound();
        reply->status = 404;
    }
    return std::move(*reply);
}

void CloudServer::Respond(Exchange& exchange, const FaultAction* fault) {
    Write(exchange, Dispatch(exchange), fault);
}

void CloudServer::Write(Exchange& exchange, ApiReply reply, const FaultAction* fault) {
    auto& res = exchange.res;
    res.status = reply.status;
    if (reply.isStream) {
        res.set_header("Cache-Control", "no-cache");
        // httplib calls this after Write() has returned, so the pieces and the end callback are
        // moved into it. One call sends all pieces; returning false aborts the reply, and then
        // onEnd does not run.
        res.set_chunked_content_provider(
            reply.contentType, [this, pieces = std::move(reply.pieces),
                                onEnd = std::move(reply.onStreamEnd)](size_t, httplib::DataSink& sink) {
                for (const auto& piece : pieces) {
                    if (piece.pauseBefore.count() > 0 && !Pause(piece.pauseBefore)) {
                        return false;
                    }
                    if (!piece.text.empty() && !sink.write(piece.text.data(), piece.text.size())) {
                        return false;
                    }
                }
                if (onEnd) {
                    onEnd();
                }
                sink.done();
                return true;
            });
        return;
    }
    if (fault && fault->kind == FaultAction::Kind::Truncate) {
        // The announced length is at least one byte more than is sent. A body of 100 with
        // sentBytes 40 sends 40 of 100; with sentBytes 500 it sends 100 of 101; an empty body
        // sends 0 of 1. Both are worked out before the body is moved away.
        std::size_t sent = std::min(fault->sentBytes, reply.body.size());
        std::size_t announced = std::max(reply.body.size(), sent + 1);
        res.set_content_provider(
            announced, reply.contentType,
            [body = std::move(reply.body), sent](size_t, size_t, httplib::DataSink& sink) {
                if (sent > 0) {
                    sink.write(body.data(), sent);
                }
                return false; // cut the connection short of the announced length
            });
        return;
    }
    if (reply.body.empty() && reply.status >= 300) {
        return;
    }
    res.set_content(reply.body, reply.contentType);
}

} // namespace ZoveCloud
