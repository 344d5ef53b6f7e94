#pragma once
// A thin RAII layer over the SQLite C API. Every fallible call returns Result<>.
// Values are always bound as parameters; `placeholders(n)` expands an IN (...) list.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/error.hpp"

namespace db {

class Conn;

// A prepared statement. Statements prepared through Conn::prepare are cached per
// connection; destroying the handle resets it for the next use.
class Stmt {
public:
    Stmt() = default;
    Stmt(Stmt&& o) noexcept;
    Stmt& operator=(Stmt&& o) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt();

    // Binding, 1-based like SQLite.
    Stmt& bind(int idx, std::nullptr_t);
    Stmt& bind(int idx, long long v);
    Stmt& bind(int idx, long v) { return bind(idx, static_cast<long long>(v)); }
    Stmt& bind(int idx, int v) { return bind(idx, static_cast<long long>(v)); }
    Stmt& bind(int idx, unsigned v) { return bind(idx, static_cast<long long>(v)); }
    Stmt& bind(int idx, bool v) { return bind(idx, static_cast<long long>(v ? 1 : 0)); }
    Stmt& bind(int idx, double v);
    Stmt& bind(int idx, std::string_view v);
    Stmt& bind(int idx, const std::string& v) { return bind(idx, std::string_view(v)); }
    Stmt& bind(int idx, const char* v) { return bind(idx, std::string_view(v)); }
    template <class T>
    Stmt& bind(int idx, const std::optional<T>& v) {
        if (v) return bind(idx, *v);
        return bind(idx, nullptr);
    }
    template <class... A>
    Stmt& bindAll(A&&... args) {
        int i = 1;
        (bind(i++, std::forward<A>(args)), ...);
        return *this;
    }

    // Steps once: true when a row is available, false when done.
    Result<bool> step();
    // Steps to completion, for statements that return no rows.
    Result<void> run();
    // Calls f(*this) for every row.
    template <class F>
    Result<void> forEach(F&& f) {
        for (;;) {
            auto r = step();
            if (!r) return std::unexpected(r.error());
            if (!*r) return {};
            f(*this);
        }
    }

    // Columns, 0-based like SQLite.
    bool isNull(int col) const;
    long long getInt(int col) const;
    double getDouble(int col) const;
    bool getBool(int col) const { return getInt(col) != 0; }
    std::string getText(int col) const;
    std::optional<std::string> getOptText(int col) const;
    std::optional<long long> getOptInt(int col) const;
    std::optional<double> getOptDouble(int col) const;
    int columnCount() const;
    std::string columnName(int col) const;

    sqlite3_stmt* raw() const { return stmt_; }

private:
    friend class Conn;
    Stmt(sqlite3_stmt* s, sqlite3* db, bool* inUse) : stmt_(s), db_(db), inUse_(inUse) {}
    void release();
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
    bool* inUse_ = nullptr;  // set for cached statements; null means finalize on release
};

class Tx;

// One SQLite connection. Not shared between threads at the same time.
class Conn {
public:
    Conn(sqlite3* h) : h_(h) {}
    ~Conn();
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    Result<Stmt> prepare(std::string_view sql);
    // Prepares and binds in one call.
    template <class... A>
    Result<Stmt> query(std::string_view sql, A&&... args) {
        auto st = prepare(sql);
        if (st) st->bindAll(std::forward<A>(args)...);
        return st;
    }
    // Runs a statement that returns no rows.
    template <class... A>
    Result<void> execute(std::string_view sql, A&&... args) {
        auto st = query(sql, std::forward<A>(args)...);
        if (!st) return std::unexpected(st.error());
        return st->run();
    }
    // Runs a text of several statements, none bound.
    Result<void> execScript(std::string_view sql);

    // Single value of the first row, or nullopt when there is no row.
    template <class... A>
    Result<std::optional<long long>> scalarInt(std::string_view sql, A&&... args) {
        auto st = query(sql, std::forward<A>(args)...);
        if (!st) return std::unexpected(st.error());
        auto r = st->step();
        if (!r) return std::unexpected(r.error());
        if (!*r || st->isNull(0)) return std::optional<long long>{};
        return std::optional<long long>{st->getInt(0)};
    }

    long long lastInsertId() const { return sqlite3_last_insert_rowid(h_); }
    int changes() const { return sqlite3_changes(h_); }
    std::string lastError() const { return sqlite3_errmsg(h_); }

    // BEGIN IMMEDIATE: takes the write lock at once so concurrent writers queue on
    // the busy time-out instead of failing on lock upgrade.
    Result<Tx> beginImmediate();

    sqlite3* raw() const { return h_; }

private:
    struct Cached {
        sqlite3_stmt* stmt;
        bool inUse;
    };
    sqlite3* h_;
    std::unordered_map<std::string, std::unique_ptr<Cached>> cache_;
};

class Tx {
public:
    Tx(Tx&& o) noexcept : c_(o.c_), done_(o.done_) { o.done_ = true; }
    Tx(const Tx&) = delete;
    ~Tx();
    Result<void> commit();
    void rollback();

private:
    friend class Conn;
    explicit Tx(Conn* c) : c_(c) {}
    Conn* c_;
    bool done_ = false;
};

struct Options {
    // Value for PRAGMA synchronous on every connection (FULL keeps acknowledged
    // writes through a power cut).
    std::string synchronous = "FULL";
    int busyTimeoutMs = 5000;
};

class Database;

// A connection borrowed from the pool; returned when the handle is destroyed.
class PooledConn {
public:
    PooledConn(Database* db, std::unique_ptr<Conn> c) : db_(db), c_(std::move(c)) {}
    PooledConn(PooledConn&&) noexcept = default;
    ~PooledConn();
    Conn* operator->() const { return c_.get(); }
    Conn& operator*() const { return *c_; }

private:
    Database* db_;
    std::unique_ptr<Conn> c_;
};

// The process-wide connection pool. Connections are opened on demand, each given
// the busy time-out and synchronous level; write-ahead logging is set once.
class Database {
public:
    static Result<std::shared_ptr<Database>> open(const std::string& path, Options opts = {});
    ~Database();

    PooledConn acquire();
    const std::string& path() const { return path_; }

private:
    friend class PooledConn;
    Database(std::string path, Options opts) : path_(std::move(path)), opts_(std::move(opts)) {}
    Result<std::unique_ptr<Conn>> openConn();
    void giveBack(std::unique_ptr<Conn> c);

    std::string path_;
    Options opts_;
    std::mutex mu_;
    std::vector<std::unique_ptr<Conn>> idle_;
};

// "?,?,?" for an IN (...) list of n values (n >= 1; 0 gives "NULL" so that
// "IN (NULL)" matches nothing).
std::string placeholders(size_t n);

// True when the error text is SQLite's duplicate-column failure.
bool isDuplicateColumn(const Error& e);

}  // namespace db
