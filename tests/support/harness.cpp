/*
 * Runs the real app and HTTP server in process for API tests and talks to it over loopback.
 * TestServer picks a database file, either the one given or test.db in a fresh TempDir. It then
 * builds the app from a config, opens it and listens on an OS-chosen port; restart tears down the
 * server, then the app, and repeats on the same file. request sends one HTTP/1.1 exchange on a new
 * connection and collects status, headers and body; Client adds a stored session token on top of
 * it, and login fills that token. WsClient wraps a blocking WebSocket stream whose reads are
 * bounded by a timeout.
 */
#include "support/harness.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <stdexcept>
#include <thread>

#include "util/strings.hpp"

namespace testing_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace ws = boost::beast::websocket;
using tcp = asio::ip::tcp;

TestServer::TestServer(ServerOptions opts) : opts_(std::move(opts)) {
    if (opts_.databasePath) {
        dbPath_ = *opts_.databasePath;
    } else {
        // dir_ is declared before app_ and server_, so it is destroyed after both and the
        // directory outlives whatever uses the file inside it.
        dir_ = std::make_unique<TempDir>();
        dbPath_ = (dir_->path() / "test.db").string();
    }
    startServing();
}

TestServer::~TestServer() {
    // The server is stopped and freed before the app it was built from; restart keeps the same
    // order.
    if (server_) server_->stop();
    server_.reset();
    app_.reset();
}

void TestServer::startServing() {
    app::Config cfg;
    cfg.databasePath = dbPath_;
    cfg.bindHost = "127.0.0.1";
    cfg.port = "0";
    cfg.realtimeDisplayToken = "test-display-token";
    if (opts_.demoCredentials) {
        cfg.demo = {kOwnerEmail, kCashierEmail, kPassword, kOwnerPin, kCashierPin};
    }
    app_ = std::make_unique<app::App>(cfg);
    app_->setApiTimeout(opts_.apiTimeout);
    // Runs before open, so tests can add routes or state while the app is not yet serving.
    if (opts_.beforeOpen) opts_.beforeOpen(*app_);
    // A failed open throws out of the constructor or restart and leaves no server behind.
    if (auto r = app_->open(); !r) throw std::runtime_error("open: " + r.error().message);
    server_ = std::make_unique<http::Server>(app_->hooks());
    // Port "0" lets the OS choose a free port and listen returns it; port_ is overwritten on every
    // start, so the port can differ after restart.
    auto p = server_->listen("127.0.0.1", "0");
    if (!p) throw std::runtime_error(p.error().message);
    port_ = *p;
    server_->start();
}

// dbPath_ and dir_ are kept, so data written before the call is still there afterwards.
void TestServer::restart() {
    server_->stop();
    server_.reset();
    app_.reset();
    startServing();
}

// Returns the first matching entry, so for ("content-type","a") followed by ("Content-Type","b"),
// header("CONTENT-TYPE") gives "a". An absent header and an empty one both yield "", and hasHeader
// tells them apart.
std::string HttpResponse::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (str::iequals(k, name)) return v;
    return {};
}

bool HttpResponse::hasHeader(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (str::iequals(k, name)) return true;
    return false;
}

// Collects every match in received order, for headers that can repeat.
std::vector<std::string> HttpResponse::headerValues(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : headers)
        if (str::iequals(k, name)) out.push_back(v);
    return out;
}

JsonObj HttpResponse::json() const { return JsonObj::parse(body); }

HttpResponse request(std::uint16_t port, const std::string& method, const std::string& target,
                     const std::string& body, const HeaderList& headers) {
    // Each call uses a fresh io_context and connection, so nothing is shared between requests.
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // The deadline covers the write and read below; the connect above runs before it is set.
    stream.expires_after(std::chrono::seconds(120));
    bhttp::request<bhttp::string_body> req;
    req.method_string(method);
    req.target(target);
    req.version(11);
    req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
    // insert rather than set, so a caller can send the same header name more than once.
    for (const auto& [k, v] : headers) req.insert(k, v);
    req.body() = body;
    // The content type defaults to JSON only for a non-empty body that the caller left unlabelled.
    if (!body.empty() && !req.count(bhttp::field::content_type))
        req.set(bhttp::field::content_type, "application/json");
    // A caller-supplied Transfer-Encoding of exactly "chunked" is replaced by Beast's own chunked
    // framing; otherwise prepare_payload sets Content-Length from the body.
    if (req[bhttp::field::transfer_encoding] == "chunked") {
        req.erase(bhttp::field::transfer_encoding);
        req.chunked(true);
    } else {
        req.prepare_payload();
    }
    req.keep_alive(false);
    bhttp::write(stream, req);
    beast::flat_buffer buf;
    bhttp::response_parser<bhttp::string_body> parser;
    // Lifts the parser's default body size limit so that large responses are read whole.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    // A HEAD response carries length headers but no body; without skip, the parser would wait for
    // bytes that never arrive.
    parser.skip(method == "HEAD");
    bhttp::read(stream, buf, parser);
    HttpResponse out;
    auto& res = parser.get();
    out.status = static_cast<int>(res.result_int());
    // Copied in wire order with duplicates kept, which headerValues and the first-match lookups
    // depend on.
    for (const auto& f : res) out.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    out.body = res.body();
    beast::error_code ec;
    // Shutdown errors are ignored because the response is already complete.
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    return out;
}

HttpResponse Client::send(const std::string& method, const std::string& target,
                          const std::string& body, HeaderList h) {
    // An empty token adds nothing. A caller's own X-Session-Token or Authorization header takes
    // precedence, so tests can send other credentials.
    if (!token_.empty()) {
        bool has = false;
        for (auto& [k, v] : h)
            if (str::iequals(k, "X-Session-Token") || str::iequals(k, "Authorization")) has = true;
        if (!has) h.emplace_back("X-Session-Token", token_);
    }
    return request(port_, method, target, body, h);
}

HttpResponse Client::get(const std::string& t, HeaderList h) { return send("GET", t, "", std::move(h)); }
HttpResponse Client::post(const std::string& t, const std::string& b, HeaderList h) {
    return send("POST", t, b, std::move(h));
}
HttpResponse Client::post(const std::string& t, const JsonObj& b, HeaderList h) {
    return send("POST", t, b.dump(), std::move(h));
}
HttpResponse Client::put(const std::string& t, const JsonObj& b, HeaderList h) {
    return send("PUT", t, b.dump(), std::move(h));
}
HttpResponse Client::patch(const std::string& t, const JsonObj& b, HeaderList h) {
    return send("PATCH", t, b.dump(), std::move(h));
}
HttpResponse Client::del(const std::string& t, HeaderList h) { return send("DELETE", t, "", std::move(h)); }

std::string Client::login(const std::string& email, const std::string& password) {
    // Uses the free request function rather than send, so a token already held is not attached to
    // the login call.
    auto r = request(port_, "POST", "/api/auth/login",
                     JsonObj{{"email", email}, {"password", password}}.dump());
    // Any status other than 200 throws with the status and body, leaving token_ as it was.
    if (r.status != 200) throw std::runtime_error("login failed: " + std::to_string(r.status) + " " + r.body);
    token_ = r.json().at("token").get<std::string>();
    return token_;
}

// Each client owns its io_context, so receive can run it without touching other clients. status
// holds the handshake's HTTP status, and open says whether the upgrade succeeded.
struct WsClient::Impl {
    asio::io_context ioc;
    ws::stream<beast::tcp_stream> stream{ioc};
    bool open = false;
    int status = 0;
};

WsClient::WsClient(std::uint16_t port, const std::string& target, HeaderList headers)
    : impl_(std::make_unique<Impl>()) {
    auto& s = impl_->stream;
    // This connect has no error code, so an unreachable port throws, unlike a refused upgrade
    // below.
    beast::get_lowest_layer(s).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // The headers are copied into the decorator and set on the upgrade request.
    s.set_option(ws::stream_base::decorator([headers](ws::request_type& req) {
        for (const auto& [k, v] : headers) req.set(k, v);
    }));
    ws::response_type res;
    beast::error_code ec;
    // Because ec is passed, a refused handshake returns normally: handshakeStatus reports the
    // status the server answered with, and connected() is false.
    s.handshake(res, "127.0.0.1:" + std::to_string(port), target, ec);
    impl_->status = static_cast<int>(res.result_int());
    impl_->open = !ec;
}

WsClient::~WsClient() { close(); }

bool WsClient::connected() const { return impl_->open; }
int WsClient::handshakeStatus() const { return impl_->status; }

// Always sends a text frame; the blocking write throws on failure instead of changing open.
void WsClient::send(const std::string& text) {
    impl_->stream.text(true);
    impl_->stream.write(asio::buffer(text));
}

std::optional<std::string> WsClient::receive(std::chrono::milliseconds timeout) {
    if (!impl_->open) return std::nullopt;
    beast::flat_buffer buf;
    std::optional<std::string> out;
    bool done = false;
    // The handler captures buf and out by reference, so it has to run before this function
    // returns; this is why the timeout path runs the context again after cancelling.
    impl_->stream.async_read(buf, [&](beast::error_code ec, std::size_t) {
        done = true;
        if (!ec) out = beast::buffers_to_string(buf.data());
        else impl_->open = false;
    });
    // The context stops after each run_for; without restart, a later receive would run nothing.
    impl_->ioc.restart();
    impl_->ioc.run_for(timeout);
    // On timeout, cancelling the socket completes the pending read with an error, and the short
    // extra run lets that handler execute.
    if (!done) {
        // Give up on this read: the stream is no longer usable for reading.
        beast::get_lowest_layer(impl_->stream).cancel();
        impl_->ioc.restart();
        impl_->ioc.run_for(std::chrono::milliseconds(200));
        // Set even if the handler has not run, so later receive calls return nullopt at once.
        impl_->open = false;
    }
    return out;
}

void WsClient::close() {
    // Does nothing when the client is already closed or the handshake failed; errors from the
    // close handshake are ignored.
    if (!impl_ || !impl_->open) return;
    beast::error_code ec;
    impl_->stream.close(ws::close_code::normal, ec);
    impl_->open = false;
}

}  // namespace testing_support
