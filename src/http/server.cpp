/*
 * Serves HTTP/1.1 with Boost.Beast. Each listener's accept loop creates a Session per connection.
 * The session reads a header, decides the body limit, then reads or skips the body and builds a
 * Request. The application handler runs on the worker pool while the I/O threads keep serving. The
 * worker's Response is posted back to the connection's strand and written, then the session logs
 * the request and either reads the next header or closes. A per-request shared flag lets either
 * the handler's answer or the optional deadline timer's answer be written, never both.
 */
#include "http/server.hpp"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <thread>

#include "http/middleware.hpp"
#include "db/datetime.hpp"
#include "util/crypto.hpp"
#include "util/strings.hpp"
#include "util/log.hpp"

namespace http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Picks the unit by size: 850 µs gives "850.0µs", 2500 µs gives "2.500ms" and 3200000 µs gives
// "3.200s".
std::string formatDuration(std::chrono::steady_clock::duration d) {
    double us = std::chrono::duration<double, std::micro>(d).count();
    if (us < 1000) return fmt::format("{:.1f}µs", us);
    if (us < 1e6) return fmt::format("{:.3f}ms", us / 1000);
    return fmt::format("{:.3f}s", us / 1e6);
}

}  // namespace

// Network state shared by every session; sessions keep a reference to it, so it has to outlive
// them.
struct Server::Impl {
    ServerHooks hooks;
    asio::io_context ioc;
    asio::thread_pool workers;
    int ioThreads;
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::vector<std::thread> threads;
    std::string idPrefix = crypto::randomToken(8);
    // Atomic because sessions on different I/O threads call nextRequestId at the same time.
    std::atomic<std::uint64_t> idCounter{0};
    std::atomic<bool> stopped{false};

    // The io_context gets the I/O thread count as its concurrency hint.
    Impl(ServerHooks h, int io, int w) : hooks(std::move(h)), ioc(io), workers(static_cast<size_t>(w)), ioThreads(io) {}

    // The pre-increment starts the count at 1, padded to six digits: counter 42 gives
    // "<prefix>-000042", and past 999999 the number just grows wider.
    std::string nextRequestId() { return fmt::format("{}-{:06d}", idPrefix, ++idCounter); }
    void accept(tcp::acceptor& acc);
};

namespace {

// Every completion handler captures shared_from_this, so a session lives while any operation is
// pending. Its socket runs on the strand the acceptor gave it, which serializes socket handlers,
// the timer and the worker's posted completion.
class Session : public std::enable_shared_from_this<Session> {
public:
    // The peer address is formatted once, for logs and Request::remoteAddr. An IPv4 client on a
    // dual-stack socket is unmapped to plain a.b.c.d:port, and IPv6 is bracketed. If the lookup
    // fails, remote_ stays empty.
    Session(tcp::socket&& s, Server::Impl& srv) : stream_(std::move(s)), srv_(srv), timer_(stream_.get_executor()) {
        beast::error_code ec;
        auto ep = stream_.socket().remote_endpoint(ec);
        if (!ec) {
            auto addr = ep.address();
            if (addr.is_v6() && addr.to_v6().is_v4_mapped())
                addr = asio::ip::make_address_v4(asio::ip::v4_mapped, addr.to_v6());
            remote_ = addr.is_v6() ? fmt::format("[{}]:{}", addr.to_string(), ep.port())
                                   : fmt::format("{}:{}", addr.to_string(), ep.port());
        }
    }

    void start() {
        // Dispatching onto the socket's executor makes the first read start on the connection's
        // strand.
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readHeader(); });
    }

private:
    void readHeader() {
        // Each request gets a fresh parser, but buffer_ is kept, so bytes of a pipelined next
        // request already received are not lost.
        parser_.emplace();
        parser_->header_limit(64 * 1024);
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // decided after the header
        bhttp::async_read_header(stream_, buffer_, *parser_,
                                 [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                     self->onHeader(ec);
                                 });
    }

    void onHeader(beast::error_code ec) {
        if (ec) return close();
        // Timed from header arrival, so idle keep-alive waiting is not counted.
        started_ = std::chrono::steady_clock::now();
        auto& h = parser_->get();
        std::string_view target(h.target().data(), h.target().size());
        // The decoded path without the query; the body-limit and deadline hooks see this form.
        path_ = percentDecode(target.substr(0, target.find('?')), false);
        std::string method(h.method_string());
        // Without a hook the limit is 8 << 20 = 8 MiB.
        std::uint64_t limit = srv_.hooks.bodyLimit ? srv_.hooks.bodyLimit(method, path_)
                                                   : std::uint64_t(8) << 20;
        tooLarge_ = false;
        // Only a declared Content-Length is refused up front; a chunked body that grows past the
        // limit is caught in onBody.
        if (auto len = parser_->content_length(); len && *len > limit) {
            // Not read at all: answer, then close the connection.
            tooLarge_ = true;
            return dispatch();
        }
        parser_->body_limit(limit);
        auto readBody = [self = shared_from_this()] {
            bhttp::async_read(self->stream_, self->buffer_, *self->parser_,
                              [self](beast::error_code ec, std::size_t) { self->onBody(ec); });
        };
        // A request without a body, such as a plain GET, is complete after its header.
        if (parser_->is_done()) return dispatch();
        // The client waits for the interim answer before sending the body. An oversized request
        // never gets it and receives the final answer instead. `cont` is captured so the buffer
        // lives until the write ends.
        if (str::iequals(std::string_view(h[bhttp::field::expect]), "100-continue")) {
            auto cont = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
            asio::async_write(stream_, asio::buffer(*cont),
                              [self = shared_from_this(), cont, readBody](beast::error_code ec, std::size_t) {
                                  if (ec) return self->close();
                                  readBody();
                              });
            return;
        }
        readBody();
    }

    void onBody(beast::error_code ec) {
        // Overflowing the limit still dispatches the request, flagged bodyTooLarge, rather than
        // dropping the connection.
        if (ec == bhttp::error::body_limit) {
            tooLarge_ = true;
        } else if (ec) {
            return close();
        }
        dispatch();
    }

    // rawQuery is everything after the first '?' and stays empty without one. Any version other
    // than 1.0 is reported as HTTP/1.1.
    void dispatch() {
        auto& h = parser_->get();
        auto req = std::make_shared<Request>();
        req->method = std::string(h.method_string());
        req->target = std::string(h.target());
        req->path = path_;
        if (auto q = req->target.find('?'); q != std::string::npos) req->rawQuery = req->target.substr(q + 1);
        req->version = h.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
        for (const auto& f : h) req->headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
        if (tooLarge_) req->bodyTooLarge = true;
        else req->body = std::move(h.body());
        req->remoteAddr = remote_;
        std::string_view given = req->header("X-Request-Id");
        // A client-supplied X-Request-Id is reused verbatim; otherwise a server id is generated.
        req->requestId = given.empty() ? srv_.nextRequestId() : std::string(given);
        // A refused body is never kept alive, since its unread bytes would be parsed as the next
        // request.
        keepAlive_ = h.keep_alive() && !tooLarge_;

        // Log fields are copied now because `req` is handed to a worker thread.
        logMethod_ = req->method;
        logUrl_ = fmt::format("http://{}{}", req->header("Host"), redactTarget(req->target));
        logVersion_ = req->version;
        logId_ = req->requestId;

        // Shared by the timer and the completion; whichever exchanges it first writes the answer.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        if (srv_.hooks.hasDeadline && srv_.hooks.hasDeadline(req->path)) {
            // The deadline is also stored in the request, so the handler can check it.
            req->deadline = std::chrono::steady_clock::now() + srv_.hooks.timeout;
            timer_.expires_after(srv_.hooks.timeout);
            // The handler owns `req` meanwhile; the time-out answer works on its own copy.
            auto copy = std::make_shared<Request>();
            copy->method = req->method;
            copy->target = req->target;
            copy->path = req->path;
            copy->headers = req->headers;
            copy->remoteAddr = req->remoteAddr;
            copy->requestId = req->requestId;
            timer_.async_wait([self = shared_from_this(), copy, answered](beast::error_code ec) {
                // A cancelled wait (the handler answered first) arrives with an error and writes
                // nothing.
                if (ec || answered->exchange(true)) return;
                Response r = self->srv_.hooks.onTimeout ? self->srv_.hooks.onTimeout(*copy) : Response::empty(504);
                self->write(std::move(r));
            });
        }
        // Handlers run on the worker pool so blocking calls do not stall the I/O threads; any
        // exception becomes an empty 500.
        asio::post(srv_.workers, [self = shared_from_this(), req, answered] {
            Response resp;
            try {
                resp = self->srv_.hooks.handler(*req);
            } catch (const std::exception& e) {
                logx::printf("panic: {} {}: {}", req->method, redactTarget(req->target), e.what());
                resp = Response::empty(500);
            } catch (...) {
                resp = Response::empty(500);
            }
            // Hop back to the connection's strand before touching timer_ or the stream.
            asio::post(self->stream_.get_executor(), [self, answered, resp = std::move(resp)]() mutable {
                if (answered->exchange(true)) return;  // the time-out answered already
                self->timer_.cancel();
                self->write(std::move(resp));
            });
        });
    }

    // Mirrors the request's HTTP version and adds a Date header when the handler set none.
    // prepare_payload sets Content-Length from the body. `res` is captured so the message lives
    // until the write finishes.
    void write(Response r) {
        auto res = std::make_shared<bhttp::response<bhttp::string_body>>();
        res->version(logVersion_ == "HTTP/1.0" ? 10 : 11);
        res->result(static_cast<unsigned>(r.status));
        for (auto& [k, v] : r.headers) res->insert(k, v);
        if (!res->count(bhttp::field::date)) res->set(bhttp::field::date, dt::httpDate(dt::now()));
        res->body() = std::move(r.body);
        res->keep_alive(keepAlive_);
        res->prepare_payload();
        // Status and body size are kept for the access-log line.
        status_ = r.status;
        bytes_ = res->body().size();
        bhttp::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
            self->onWrite(ec);
        });
    }

    void onWrite(beast::error_code ec) {
        if (srv_.hooks.accessLog) {
            srv_.hooks.accessLog(fmt::format("[{}] \"{} {} {}\" from {} - {} {}B in {}", logId_, logMethod_,
                                             logUrl_, logVersion_, remote_, status_, bytes_,
                                             formatDuration(std::chrono::steady_clock::now() - started_)));
        }
        if (ec) return close();
        // Connections with a refused body linger to drain it; other non-keep-alive connections
        // close at once.
        if (!keepAlive_) return tooLarge_ ? lingerClose() : close();
        readHeader();
    }

    // The client may still be sending the body we refused: stop writing, read and
    // drop what arrives for a short while, so it sees our answer instead of a reset.
    void lingerClose() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        // Bounds the draining to five seconds; the resulting time-out error ends the read loop in
        // drain and closes.
        stream_.expires_after(std::chrono::seconds(5));
        drain();
    }

    void drain() {
        // A new scratch buffer per read, kept alive by the capture; what arrives is discarded.
        auto buf = std::make_shared<std::array<char, 16384>>();
        stream_.async_read_some(asio::buffer(*buf), [self = shared_from_this(), buf](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->drain();
        });
    }

    void close() {
        // Errors are ignored. Closing makes pending operations complete with errors, which drops
        // their session references.
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    Server::Impl& srv_;
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::string remote_, path_;
    bool tooLarge_ = false, keepAlive_ = true;
    std::chrono::steady_clock::time_point started_;
    std::string logMethod_, logUrl_, logVersion_, logId_;
    int status_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace

// Each accepted socket gets its own strand. On an error, accepting stops only when the acceptor is
// closed or the server stopped; otherwise it continues.
void Server::Impl::accept(tcp::acceptor& acc) {
    acc.async_accept(asio::make_strand(ioc), [this, &acc](beast::error_code ec, tcp::socket s) {
        if (ec) {
            if (!acc.is_open() || stopped) return;
        } else {
            std::make_shared<Session>(std::move(s), *this)->start();
        }
        accept(acc);
    });
}

Server::Server(ServerHooks hooks, int ioThreads, int workerThreads)
    : impl_(std::make_unique<Impl>(std::move(hooks), ioThreads, workerThreads)) {}

Server::~Server() { stop(); }

// Only the first resolved endpoint is used.
Result<std::uint16_t> Server::listen(const std::string& host, const std::string& port) {
    beast::error_code ec;
    tcp::resolver resolver(impl_->ioc);
    auto results = resolver.resolve(host, port, tcp::resolver::passive, ec);
    if (ec || results.empty())
        return fail(fmt::format("listen tcp {}:{}: {}", host, port, ec ? ec.message() : "no address"));
    auto ep = results.begin()->endpoint();
    // Accepting and closing run on the acceptor's own strand, never at the same time.
    auto acc = std::make_unique<tcp::acceptor>(asio::make_strand(impl_->ioc));
    auto failed = [&](const char* what) {
        return fail(fmt::format("listen tcp {}:{}: {}: {}", host, port, what, ec.message()));
    };
    // `failed` reports the error code left by the step that just failed.
    if (acc->open(ep.protocol(), ec); ec) return failed("socket");
    // Lets a restart bind while old sockets linger; a failure here is ignored.
    acc->set_option(asio::socket_base::reuse_address(true), ec);
    if (acc->bind(ep, ec); ec) return failed("bind");
    if (acc->listen(asio::socket_base::max_listen_connections, ec); ec) return failed("listen");
    // For port "0" this is the port the system picked.
    auto bound = acc->local_endpoint().port();
    // The accept is queued before any I/O thread runs and starts once start's threads call
    // ioc.run. The acceptor then moves into the vector, but the unique_ptr keeps its address, so
    // the captured reference stays valid.
    impl_->accept(*acc);
    impl_->acceptors.push_back(std::move(acc));
    return bound;
}

// Blocks by joining the I/O threads, which return only after ioc.stop.
void Server::run() {
    start();
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
}

void Server::start() {
    // The work guard keeps ioc.run from returning while idle. Every thread's lambda holds a copy,
    // so it lives as long as any I/O thread.
    auto guard = std::make_shared<asio::executor_work_guard<asio::io_context::executor_type>>(
        impl_->ioc.get_executor());
    for (int i = 0; i < impl_->ioThreads; ++i)
        impl_->threads.emplace_back([this, guard] { impl_->ioc.run(); });
}

void Server::stop() {
    // Only the first call proceeds, so the destructor after an explicit stop does nothing.
    if (impl_->stopped.exchange(true)) return;
    for (auto& a : impl_->acceptors) {
        // Each acceptor is closed on its own strand.
        asio::post(a->get_executor(), [acc = a.get()] {
            beast::error_code ec;
            acc->close(ec);
        });
    }
    impl_->ioc.stop();
    // Skips the calling thread when stop runs on an I/O thread, which cannot join itself.
    for (auto& t : impl_->threads)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    // Waits for handlers already posted to the worker pool.
    impl_->workers.join();
}

}  // namespace http
