#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "db_fixture.hpp"

namespace {

using dbtest::exec;
using dbtest::scalar;

class DbTest : public ::testing::Test {
protected:
    dbtest::TempDir dir;
    std::filesystem::path file = dir.path() / "wrapper.db";
    // Members are initialised in declaration order: dir must exist before file names a path inside
    // it and before openDb creates the database there.
    std::shared_ptr<db::Database> d = dbtest::openDb(file);

    void SetUp() override {
        // AUTOINCREMENT ids start at 1 in this new table, which the id-based expectations below
        // rely on; the UNIQUE name makes a second insert of the same name fail.
        exec(*d, "CREATE TABLE Item (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                 "name TEXT UNIQUE NOT NULL, qty INTEGER DEFAULT 0);");
    }
};

TEST_F(DbTest, ConnectionsUseWriteAheadLogAndFullSync) {
    auto c = d->acquire();
    auto mode = c->query("PRAGMA journal_mode");
    ASSERT_TRUE(mode && *mode->step());
    EXPECT_EQ(mode->getText(0), "wal");
    // SQLite reports synchronous as a number, and 2 is FULL; foreign_keys 0 means references are
    // not enforced on these connections.
    EXPECT_EQ(**c->scalarInt("PRAGMA synchronous"), 2);  // FULL
    EXPECT_EQ(**c->scalarInt("PRAGMA foreign_keys"), 0);
}

TEST_F(DbTest, TransactionCommitsOrRollsBack) {
    {
        auto c = d->acquire();
        auto tx = c->beginImmediate();
        ASSERT_TRUE(tx) << tx.error().message;
        ASSERT_TRUE(c->execute("INSERT INTO Item (name) VALUES (?)", "kept"));
        ASSERT_TRUE(tx->commit());
    }
    {
        auto c = d->acquire();
        auto tx = c->beginImmediate();
        ASSERT_TRUE(tx);
        // tx is destroyed at the closing brace without a commit, and that must discard this
        // insert.
        ASSERT_TRUE(c->execute("INSERT INTO Item (name) VALUES (?)", "dropped on scope exit"));
    }
    {
        auto c = d->acquire();
        auto tx = c->beginImmediate();
        ASSERT_TRUE(tx);
        ASSERT_TRUE(c->execute("INSERT INTO Item (name) VALUES (?)", "rolled back"));
        tx->rollback();
        // The connection is usable outside a transaction again.
        ASSERT_TRUE(c->execute("INSERT INTO Item (name) VALUES (?)", "after rollback"));
    }
    auto c = d->acquire();
    std::vector<std::string> names;
    auto st = c->prepare("SELECT name FROM Item ORDER BY id");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->forEach([&](db::Stmt& r) { names.push_back(r.getText(0)); }));
    // Only the committed row and the row inserted after the explicit rollback remain, in insertion
    // order.
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "after rollback"}));
}

TEST_F(DbTest, ImmediateTransactionHoldsTheWriteLockAgainstOtherConnections) {
    // A second Database on the same file opens separate connections; the 50 ms busy timeout makes
    // its lock attempt fail quickly instead of waiting.
    auto quick = dbtest::openDb(file, db::Options{.synchronous = "FULL", .busyTimeoutMs = 50});
    auto a = d->acquire();
    auto tx = a->beginImmediate();
    ASSERT_TRUE(tx);
    auto b = quick->acquire();
    auto second = b->beginImmediate();
    // BEGIN IMMEDIATE takes the write lock at once, so b cannot start one while a holds it, and
    // the error text mentions the lock.
    ASSERT_FALSE(second);
    EXPECT_NE(second.error().message.find("locked"), std::string::npos) << second.error().message;
    ASSERT_TRUE(tx->commit());
    // Once the commit releases the lock, b's own immediate transaction succeeds.
    auto third = b->beginImmediate();
    EXPECT_TRUE(third) << third.error().message;
}

TEST_F(DbTest, PlaceholdersExpandAnInList) {
    auto c = d->acquire();
    for (auto n : {"a", "b", "c", "d", "e"})
        ASSERT_TRUE(c->execute("INSERT INTO Item (name, qty) VALUES (?, ?)", n, 1));

    struct Case {
        std::vector<long long> ids;
        long long want;
    };
    // Ids 1 to 5 exist, so {2,4,5} matches 3 rows and {9,3} matches only id 3; the empty list must
    // still prepare and match nothing.
    for (const auto& tc : std::vector<Case>{{{2, 4, 5}, 3}, {{1}, 1}, {{9, 3}, 1}, {{}, 0}}) {
        auto st = c->prepare("SELECT COUNT(*) FROM Item WHERE id IN (" +
                             db::placeholders(tc.ids.size()) + ")");
        ASSERT_TRUE(st) << st.error().message;
        // SQLite parameter indexes are 1-based, hence i + 1.
        for (size_t i = 0; i < tc.ids.size(); ++i) st->bind(static_cast<int>(i + 1), tc.ids[i]);
        ASSERT_TRUE(*st->step());
        EXPECT_EQ(st->getInt(0), tc.want) << db::placeholders(tc.ids.size());
    }
    EXPECT_EQ(db::placeholders(3), "?,?,?");
}

TEST_F(DbTest, LastInsertIdAndChangesReportTheLastStatement) {
    auto c = d->acquire();
    ASSERT_TRUE(c->execute("INSERT INTO Item (name) VALUES (?)", "x"));
    EXPECT_EQ(c->lastInsertId(), 1);
    ASSERT_TRUE(c->execute("INSERT INTO Item (name) VALUES (?)", "y"));
    EXPECT_EQ(c->lastInsertId(), 2);
    ASSERT_TRUE(c->execute("INSERT INTO Item (name) VALUES (?)", "z"));
    // Rows y and z (ids 2 and 3) match id >= 2, so changes is 2, and the later UPDATE on id 99
    // sets it to 0. The sum is 0 + 5 + 5 = 10.
    ASSERT_TRUE(c->execute("UPDATE Item SET qty = qty + ? WHERE id >= ?", 5, 2));
    EXPECT_EQ(c->changes(), 2);
    ASSERT_TRUE(c->execute("UPDATE Item SET qty = 1 WHERE id = ?", 99));
    EXPECT_EQ(c->changes(), 0);
    EXPECT_EQ(scalar(*d, "SELECT SUM(qty) FROM Item"), 10);
}

TEST_F(DbTest, SameSqlCanBeUsedWhileItsCachedStatementIsBusy) {
    auto c = d->acquire();
    for (auto n : {"a", "b", "c"}) ASSERT_TRUE(c->execute("INSERT INTO Item (name) VALUES (?)", n));

    constexpr std::string_view sql = "SELECT name FROM Item WHERE id >= ? ORDER BY id";
    std::vector<std::string> pairs;
    // Inner and outer use the same SQL text. The inner query must not take over and reset the
    // statement outer is stepping, or outer would lose its place. Inner always starts at id 3 and
    // so reads c.
    auto outer = c->query(sql, 1);
    ASSERT_TRUE(outer);
    ASSERT_TRUE(outer->forEach([&](db::Stmt& o) {
        auto inner = c->query(sql, 3);  // the cached statement is stepping in `outer`
        ASSERT_TRUE(inner);
        ASSERT_TRUE(*inner->step());
        pairs.push_back(o.getText(0) + inner->getText(0));
    }));
    EXPECT_EQ(pairs, (std::vector<std::string>{"ac", "bc", "cc"}));

    // Once released, the cached statement is reset and served again.
    *outer = db::Stmt{};
    auto again = c->prepare(sql);
    ASSERT_TRUE(again);
    // Binding 2 on the reused statement must yield b, which holds only if the earlier binding and
    // cursor position were cleared.
    again->bind(1, 2);
    ASSERT_TRUE(*again->step());
    EXPECT_EQ(again->getText(0), "b");
}

TEST_F(DbTest, FailuresAreReturnedAsValues) {
    auto c = d->acquire();
    ASSERT_TRUE(c->execute("INSERT INTO Item (name) VALUES (?)", "dup"));

    auto syntax = c->prepare("SELEC nonsense");
    ASSERT_FALSE(syntax);
    EXPECT_NE(syntax.error().message.find("syntax error"), std::string::npos);

    auto unique = c->execute("INSERT INTO Item (name) VALUES (?)", "dup");
    ASSERT_FALSE(unique);
    EXPECT_NE(unique.error().message.find("UNIQUE constraint failed: Item.name"), std::string::npos)
        << unique.error().message;

    auto missing = c->scalarInt("SELECT COUNT(*) FROM NoSuchTable");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("no such table"), std::string::npos);

    auto script = c->execScript("INSERT INTO Item (name) VALUES ('s1'); BOGUS;");
    ASSERT_FALSE(script);
    EXPECT_EQ(scalar(*d, "SELECT COUNT(*) FROM Item WHERE name = 's1'"), 1)
        << "statements before the failing one stay applied";

    // Adding qty again fails as a duplicate column. isDuplicateColumn recognises that error and
    // rejects others, such as the missing-table one.
    auto dup = c->execScript("ALTER TABLE Item ADD COLUMN qty INTEGER");
    ASSERT_FALSE(dup);
    EXPECT_TRUE(db::isDuplicateColumn(dup.error()));
    EXPECT_FALSE(db::isDuplicateColumn(missing.error()));

    // The failed statements left the connection in a usable state.
    EXPECT_TRUE(c->execute("INSERT INTO Item (name) VALUES (?)", "fine"));
}

TEST_F(DbTest, NullsReadAsAbsentValues) {
    auto c = d->acquire();
    // An empty optional binds as SQL NULL, which overrides the column's DEFAULT 0.
    ASSERT_TRUE(c->execute("INSERT INTO Item (name, qty) VALUES (?, ?)", "n",
                           std::optional<long long>{}));
    auto st = c->query("SELECT qty, name, NULL FROM Item");
    ASSERT_TRUE(st && *st->step());
    EXPECT_FALSE(st->getOptInt(0).has_value());
    EXPECT_EQ(st->getOptText(1), std::optional<std::string>("n"));
    EXPECT_FALSE(st->getOptDouble(2).has_value());
    EXPECT_EQ(**c->scalarInt("SELECT 7"), 7);
    // scalarInt succeeds here, but the value is an empty optional because the column is NULL; a
    // failure would be an error instead.
    EXPECT_FALSE(c->scalarInt("SELECT qty FROM Item")->has_value());
}

}  // namespace
