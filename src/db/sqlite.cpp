/*
 * Wraps the SQLite C API in RAII types and pools connections. Conn caches prepared statements by
 * SQL text. A Stmt taken from the cache is reset and marked free on release, while one prepared
 * outside the cache is finalized. Tx begins an immediate transaction and rolls back unless commit
 * succeeds. Database hands out idle connections under a mutex, opens new ones when none is idle,
 * and rolls back any open transaction when a connection is given back.
 */
#include "db/sqlite.hpp"

#include <stdexcept>

namespace db {

namespace {
Error sqlError(sqlite3* h) { return Error{sqlite3_errmsg(h)}; }
}  // namespace

// ---- Stmt ----

Stmt::Stmt(Stmt&& o) noexcept : stmt_(o.stmt_), db_(o.db_), inUse_(o.inUse_) {
    // Clearing the source's pointers makes its destructor do nothing; db_ can stay because release
    // does not read it.
    o.stmt_ = nullptr;
    o.inUse_ = nullptr;
}

Stmt& Stmt::operator=(Stmt&& o) noexcept {
    if (this != &o) {
        // The statement this object held is given back or finalized first.
        release();
        stmt_ = o.stmt_;
        db_ = o.db_;
        inUse_ = o.inUse_;
        o.stmt_ = nullptr;
        o.inUse_ = nullptr;
    }
    return *this;
}

Stmt::~Stmt() { release(); }

// A cached statement is reset and its bindings cleared, so the next prepare of the same SQL gets a
// clean statement; its flag then marks it free. An uncached statement is finalized.
void Stmt::release() {
    if (!stmt_) return;
    if (inUse_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        *inUse_ = false;
    } else {
        sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
    inUse_ = nullptr;
}

Stmt& Stmt::bind(int idx, std::nullptr_t) {
    sqlite3_bind_null(stmt_, idx);
    return *this;
}
Stmt& Stmt::bind(int idx, long long v) {
    sqlite3_bind_int64(stmt_, idx, v);
    return *this;
}
Stmt& Stmt::bind(int idx, double v) {
    sqlite3_bind_double(stmt_, idx, v);
    return *this;
}
Stmt& Stmt::bind(int idx, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call.
    sqlite3_bind_text64(stmt_, idx, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Result<bool> Stmt::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message is read before the reset. The reset lets the statement be stepped again from the
    // start.
    Error e = sqlError(db_);
    sqlite3_reset(stmt_);
    return std::unexpected(e);
}

Result<void> Stmt::run() {
    // Steps until SQLITE_DONE and discards any rows.
    for (;;) {
        auto r = step();
        if (!r) return std::unexpected(r.error());
        if (!*r) return {};
    }
}

bool Stmt::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
long long Stmt::getInt(int col) const { return sqlite3_column_int64(stmt_, col); }
double Stmt::getDouble(int col) const { return sqlite3_column_double(stmt_, col); }
std::string Stmt::getText(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    // SQL NULL gives an empty string; getOptText tells the two apart. The byte count is taken
    // after sqlite3_column_text and keeps embedded zero bytes.
    if (!p) return {};
    return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}
std::optional<std::string> Stmt::getOptText(int col) const {
    if (isNull(col)) return std::nullopt;
    return getText(col);
}
std::optional<long long> Stmt::getOptInt(int col) const {
    if (isNull(col)) return std::nullopt;
    return getInt(col);
}
std::optional<double> Stmt::getOptDouble(int col) const {
    if (isNull(col)) return std::nullopt;
    return getDouble(col);
}
int Stmt::columnCount() const { return sqlite3_column_count(stmt_); }
std::string Stmt::columnName(int col) const { return sqlite3_column_name(stmt_, col); }

// ---- Conn ----

Conn::~Conn() {
    // Cached statements belong to the cache rather than to any Stmt, so they are finalized here
    // before the handle is closed.
    for (auto& [_, c] : cache_) sqlite3_finalize(c->stmt);
    sqlite3_close_v2(h_);
}

Result<Stmt> Conn::prepare(std::string_view sql) {
    auto it = cache_.find(std::string(sql));
    // The key is the exact SQL text, so two spellings of one query are two entries.
    if (it != cache_.end() && !it->second->inUse) {
        it->second->inUse = true;
        return Stmt(it->second->stmt, h_, &it->second->inUse);
    }
    sqlite3_stmt* s = nullptr;
    // SQL seen for the first time is prepared as persistent and cached. SQL whose cached statement
    // is busy gets a plain, uncached statement instead.
    const bool cacheIt = it == cache_.end();
    int rc = sqlite3_prepare_v3(h_, sql.data(), static_cast<int>(sql.size()),
                                cacheIt ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        return std::unexpected(sqlError(h_));
    }
    // SQL holding only whitespace or comments prepares to a null statement.
    if (!s) return std::unexpected(Error{"empty statement"});
    if (!cacheIt) return Stmt(s, h_, nullptr);  // the cached one is busy (nested use)
    // The entry sits behind a unique_ptr, so the address of inUse held by the Stmt stays fixed.
    auto entry = std::make_unique<Cached>(Cached{s, true});
    bool* flag = &entry->inUse;
    cache_.emplace(std::string(sql), std::move(entry));
    return Stmt(s, h_, flag);
}

Result<void> Conn::execScript(std::string_view sql) {
    std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(h_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        Error e{err ? err : sqlite3_errmsg(h_)};
        sqlite3_free(err);
        return std::unexpected(e);
    }
    return {};
}

// IMMEDIATE takes the write lock at BEGIN, so a conflict shows up here, after the busy timeout,
// rather than at the first write.
Result<Tx> Conn::beginImmediate() {
    if (auto r = execScript("BEGIN IMMEDIATE"); !r) return std::unexpected(r.error());
    return Tx(this);
}

// ---- Tx ----

Tx::~Tx() {
    if (!done_) rollback();
}

Result<void> Tx::commit() {
    auto r = c_->execScript("COMMIT");
    if (!r) {
        // The transaction is rolled back after a failed COMMIT. rollback sets done_, so the
        // destructor does not try again.
        rollback();
        return r;
    }
    done_ = true;
    return {};
}

void Tx::rollback() {
    if (done_) return;
    done_ = true;
    // ROLLBACK is sent only when SQLite reports a transaction still open.
    if (!sqlite3_get_autocommit(c_->raw())) (void)c_->execScript("ROLLBACK");
}

// ---- pool ----

PooledConn::~PooledConn() {
    if (c_ && db_) db_->giveBack(std::move(c_));
}

Result<std::shared_ptr<Database>> Database::open(const std::string& path, Options opts) {
    std::shared_ptr<Database> d(new Database(path, std::move(opts)));
    auto first = d->openConn();
    if (!first) return std::unexpected(first.error());
    // Write-ahead logging is a property of the file: set once, it holds for all.
    (void)(*first)->execScript("PRAGMA journal_mode=WAL;");
    d->giveBack(std::move(*first));
    return d;
}

Database::~Database() = default;

Result<std::unique_ptr<Conn>> Database::openConn() {
    sqlite3* h = nullptr;
    // NOMUTEX drops SQLite's per-connection locking; the pool hands each connection to one holder
    // at a time.
    int rc = sqlite3_open_v2(path_.c_str(), &h,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        Error e{h ? sqlite3_errmsg(h) : sqlite3_errstr(rc)};
        sqlite3_close_v2(h);
        return std::unexpected(e);
    }
    sqlite3_busy_timeout(h, opts_.busyTimeoutMs);
    auto c = std::make_unique<Conn>(h);
    // Reading the schema proves the file is a database and not something else.
    if (auto r = c->execScript("SELECT count(*) FROM sqlite_master;"); !r)
        return std::unexpected(r.error());
    (void)c->execScript("PRAGMA synchronous=" + opts_.synchronous + ";");
    return c;
}

PooledConn Database::acquire() {
    {
        std::lock_guard lock(mu_);
        if (!idle_.empty()) {
            // The most recently returned connection is taken first.
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return PooledConn(this, std::move(c));
        }
    }
    auto c = openConn();
    // acquire has no error return, so a failure to open throws.
    if (!c) throw std::runtime_error("database connection: " + c.error().message);
    return PooledConn(this, std::move(*c));
}

void Database::giveBack(std::unique_ptr<Conn> c) {
    // A connection left inside a transaction is not reusable as is.
    if (!sqlite3_get_autocommit(c->raw())) (void)c->execScript("ROLLBACK");
    std::lock_guard lock(mu_);
    idle_.push_back(std::move(c));
}

// placeholders(3) gives "?,?,?". A count of 0 gives NULL, so an IN list stays valid SQL and
// matches nothing.
std::string placeholders(size_t n) {
    if (n == 0) return "NULL";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ',';
        s += '?';
    }
    return s;
}

// Matches on the message text, which is how the error from a repeated ADD COLUMN is recognised.
bool isDuplicateColumn(const Error& e) {
    return e.message.find("duplicate column") != std::string::npos;
}

}  // namespace db
