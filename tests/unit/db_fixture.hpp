/*
 * Shared database helpers for the unit tests. openDb opens a file with the given options or
 * throws. scalar, text and exec each borrow a pooled connection for a single call and report
 * problems as gtest failures, so the calling test does not have to handle a Result.
 */
#pragma once
// A fresh directory and database file per test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/sqlite.hpp"
#include "support/temp_dir.hpp"
#include "util/crypto.hpp"

namespace dbtest {

using testing_support::TempDir;

inline std::shared_ptr<db::Database> openDb(const std::filesystem::path& file,
                                            db::Options opts = {}) {
    auto d = db::Database::open(file.string(), std::move(opts));
    // It throws rather than asserting so that it can be used in member initialisers, where an
    // ASSERT macro has no function to return from.
    if (!d) throw std::runtime_error("open " + file.string() + ": " + d.error().message);
    return *d;
}

// The single integer a query answers; fails the test on an error or no row.
template <class... A>
long long scalar(db::Database& d, std::string_view sql, A&&... args) {
    auto c = d.acquire();
    auto r = c->scalarInt(sql, std::forward<A>(args)...);
    if (!r) ADD_FAILURE() << sql << ": " << r.error().message;
    // An error, a NULL value and a missing row all come back as -1, which a test expecting a count
    // or sum sees as a mismatch.
    if (!r || !*r) return -1;
    return **r;
}

template <class... A>
std::string text(db::Database& d, std::string_view sql, A&&... args) {
    auto c = d.acquire();
    auto st = c->query(sql, std::forward<A>(args)...);
    if (!st) {
        ADD_FAILURE() << sql << ": " << st.error().message;
        return {};
    }
    auto row = st->step();
    if (!row || !*row) {
        ADD_FAILURE() << sql << ": no row";
        return {};
    }
    // NULL is returned as the marker "<null>" so that tests can tell it apart from empty text.
    return st->isNull(0) ? "<null>" : st->getText(0);
}

inline void exec(db::Database& d, std::string_view script) {
    auto c = d.acquire();
    auto r = c->execScript(script);
    // A fatal assertion in a helper only returns from exec, so the calling test keeps running
    // after a failed script; the failure is still recorded.
    ASSERT_TRUE(r) << r.error().message;
}

}  // namespace dbtest
