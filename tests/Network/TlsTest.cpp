/*
 * Runs the HTTP client against real TLS servers on loopback and checks which certificates it
 * accepts and that it refuses to step down from https to http. The fixture builds a small
 * authority with OpenSSL before each test and writes the certificates and their shared key as PEM
 * files. TlsServer loads one certificate and the key from those files and serves from its own
 * thread, while the test thread starts a request and pumps the client until it is done. A server
 * must be listening before its URL is requested, and its thread must be joined before the objects
 * it uses go away.
 */
#include "Platform/Http/HttpClient.h"
#include "Platform/Http/HttpRequest.h"
#include "Runtime/Log.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// The deleter is a function pointer, so it has to be handed over with the key; the unique_ptr then
// owns the key.
Key NewKey() {
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// Builds one extension from OpenSSL's text form, such as "CA:FALSE", and adds it to the
// certificate. It has to run before the certificate is signed, because the signature covers the
// extensions. The ASSERT leaves only this helper, not the test that called it.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    ASSERT_NE(ext, nullptr);
    // The certificate takes a copy, so the extension made here still has to be freed; -1 appends
    // it after those already there.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by `issuerKey` as `issuer` (itself when there is none).
Cert MakeCert(EVP_PKEY* key, const char* commonName, const char* altNames, X509* issuer, EVP_PKEY* issuerKey,
              bool ca) {
    Cert cert(X509_new(), &X509_free);
    // X.509 counts versions from zero: 2 means version 3, the first that allows extensions.
    X509_set_version(cert.get(), 2);
    // The counter lives as long as the process, so certificates from the same authority never
    // share a serial number.
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Offsets in seconds from now: valid from one hour ago until one day ahead, so a certificate
    // is already in force when the handshake follows at once.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // The subject has to be filled in by now, because a self-signed certificate takes its own
    // subject as issuer.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert.get();
    AddExtension(cert.get(), signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    if (ca)
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    if (altNames)
        AddExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    // Signing comes last, since any later change to the certificate would make the signature
    // wrong. Without an issuer key the certificate is signed with its own key.
    X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

void WritePem(const fs::path& file, X509* cert) {
    // unique_ptr doesn't call fclose on a null pointer, so a failed fopen just ends in the ASSERT
    // below.
    std::unique_ptr<FILE, decltype(&fclose)> out(fopen(file.c_str(), "w"), &fclose);
    ASSERT_TRUE(out);
    PEM_write_X509(out.get(), cert);
}

void WritePem(const fs::path& file, EVP_PKEY* key) {
    std::unique_ptr<FILE, decltype(&fclose)> out(fopen(file.c_str(), "w"), &fclose);
    ASSERT_TRUE(out);
    // No cipher and no passphrase: the key is written unencrypted, so the server can load it
    // without asking.
    PEM_write_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
}

// An https server on loopback with the certificate and key given; "/hello" answers, "/down"
// redirects to `downTo`.
class TlsServer {
public:
    TlsServer(const fs::path& cert, const fs::path& key, std::string downTo = {})
        : _server(cert.c_str(), key.c_str()) {
        // One request per connection, so no idle keep-alive connection holds up stop() and the
        // join.
        _server.set_keep_alive_max_count(1);
        _server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        // The target is captured by value, because the handler runs on a server thread long after
        // the constructor's parameter is gone.
        _server.Get("/down", [downTo](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(downTo, 302);
        });
        // Binding is done here and not in the thread, so the port the system picked is known
        // before anyone asks for Url().
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Waits for the listen loop, so that neither a request nor the stop() in the destructor
        // can come before it has started.
        while (!_server.is_running())
            std::this_thread::yield();
    }
    ~TlsServer() {
        _server.stop();
        // A std::thread that is still joinable when destroyed ends the program, and this one uses
        // _server through `this`.
        _thread.join();
    }
    bool Valid() { return _server.is_valid() && _port > 0; }
    std::string Url(const char* host, const char* path) const {
        return std::string("https://") + host + ":" + std::to_string(_port) + path;
    }

private:
    httplib::SSLServer _server;
    std::thread _thread;
    int _port = 0;
};

// Certificates made for each run: a test authority, a server certificate it signed for
// localhost, one it signed for another name, and a self-signed one for localhost.
class Tls : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        folder = fs::temp_directory_path() / ("zove-tls-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // One server key serves all three server certificates, so key.pem fits each of them and
        // only the certificate differs between cases.
        Key caKey = NewKey(), serverKey = NewKey();
        Cert ca = MakeCert(caKey.get(), "Zove Test Authority", nullptr, nullptr, nullptr, true);
        Cert good = MakeCert(serverKey.get(), "localhost", "DNS:localhost,IP:127.0.0.1", ca.get(),
                             caKey.get(), false);
        Cert other =
            MakeCert(serverKey.get(), "elsewhere.test", "DNS:elsewhere.test", ca.get(), caKey.get(), false);
        // The names are right and only the authority is lacking, so a refusal can't be blamed on
        // the host name.
        Cert self =
            MakeCert(serverKey.get(), "localhost", "DNS:localhost,IP:127.0.0.1", nullptr, nullptr, false);
        WritePem(folder / "ca.pem", ca.get());
        WritePem(folder / "good.pem", good.get());
        WritePem(folder / "other.pem", other.get());
        WritePem(folder / "self.pem", self.get());
        WritePem(folder / "key.pem", serverKey.get());
    }
    void TearDown() override { fs::remove_all(folder); }

    // Pumps the client until the request ends; the count only guards against a hang.
    static void Finish(Platform::HttpRequest& request) {
        for (int i = 0; i < 2000 && !request.IsDone(); ++i) {
            Platform::HttpClient::Main().Wait(10);
            Platform::HttpClient::Main().Pump();
        }
        ASSERT_TRUE(request.IsDone());
    }
    // Runs one request to its end on the calling thread. Without trustTestAuthority the spec keeps
    // its default caFile, so the client knows nothing of the authority made here.
    Platform::HttpRequest Get(const std::string& url, bool trustTestAuthority) {
        Platform::HttpRequestSpec spec;
        spec.url = url;
        if (trustTestAuthority)
            spec.caFile = folder / "ca.pem";
        auto request = Platform::HttpRequest::Start(std::move(spec));
        Finish(request);
        return request;
    }

    fs::path folder;
};

} // namespace

TEST_F(Tls, OnlyACertificateOfATrustedAuthorityForTheHostIsAccepted) {
    struct Case {
        const char* what;
        const char* cert;
        const char* host;
        bool trustTestAuthority;
        bool accepted;
    };
    // Each refused case breaks one thing only: the authority is not given, the certificate is its
    // own issuer, or the name is another one.
    const Case cases[] = {
        {"signed by the test authority, which the client was given", "good.pem", "localhost", true, true},
        {"the same, by address", "good.pem", "127.0.0.1", true, true},
        {"signed by the test authority, which the client was not given", "good.pem", "localhost", false,
         false},
        {"self-signed", "self.pem", "localhost", true, false},
        {"for another host name", "other.pem", "localhost", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TlsServer server(folder / c.cert, folder / "key.pem");
        ASSERT_TRUE(server.Valid());
        auto request = Get(server.Url(c.host, "/hello"), c.trustTestAuthority);
        EXPECT_EQ(request.Succeeded(), c.accepted) << request.ErrorText();
        if (c.accepted) {
            EXPECT_EQ(request.Body(), "hello");
        } else {
            // Status 0 shows that no HTTP answer was taken: the request failed before "/hello"
            // could reply.
            EXPECT_EQ(request.Status(), 0);
            EXPECT_FALSE(request.ErrorText().empty());
        }
    }
}

TEST_F(Tls, NoRedirectLeadsFromHttpsToHttp) {
    httplib::Server plain;
    plain.set_keep_alive_max_count(1);
    // Written on a server thread and read here only after the join, which is what makes a plain
    // bool enough.
    bool reached = false;
    plain.Get("/hello", [&](const httplib::Request&, httplib::Response& res) {
        reached = true;
        res.set_content("plain", "text/plain");
    });
    const int port = plain.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { plain.listen_after_bind(); });
    while (!plain.is_running())
        std::this_thread::yield();

    // Has to exist before the request starts, or the warning would be missed.
    Runtime::LogCapture logs;
    TlsServer server(folder / "good.pem", folder / "key.pem",
                     "http://127.0.0.1:" + std::to_string(port) + "/hello");
    // The authority is trusted and the host matches, so the https step succeeds and only the
    // redirect is left to fail.
    auto request = Get(server.Url("localhost", "/down"), true);
    EXPECT_FALSE(request.Succeeded());
    EXPECT_EQ(request.ErrorText(), "redirect from https to http refused");
    EXPECT_TRUE(logs.Contains(Runtime::LogLevel::Warning, "[HttpTransfer] "));
    // Stop and join first: only then is it settled that the plain server was never asked.
    plain.stop();
    thread.join();
    EXPECT_FALSE(reached);
}
