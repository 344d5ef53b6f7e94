#include "db/schema.hpp"

#include "db/schema_sql.hpp"
#include "util/crypto.hpp"
#include "util/log.hpp"

namespace db {
namespace {

// Gives the PIN to the demo account with this e-mail if it has none. Hashing costs
// tens of milliseconds, so it happens only when a row actually needs the PIN.
void backfillDemoPin(Conn& c, const std::string& email, const std::string& pin) {
    if (email.empty() || pin.empty()) return;
    auto missing = c.scalarInt(
        "SELECT COUNT(*) FROM User WHERE email = ? AND (pin IS NULL OR pin = '')", email);
    if (!missing || !*missing || **missing == 0) return;
    auto hash = crypto::bcryptHash(pin);
    if (!hash) return;
    (void)c.execute("UPDATE User SET pin = ? WHERE email = ? AND (pin IS NULL OR pin = '')",
                    *hash, email);
}

}  // namespace

void initDB(Database& db, const DemoAccounts& demo) {
    auto c = db.acquire();

    // Statements before a failing one stay applied; the rest of start-up goes on so
    // that a partly broken file still serves what it can.
    if (auto r = c->execScript(schema_sql::kTables); !r)
        logx::printf("Warning: Schema initialization: {}", r.error().message);

    // Each statement alone: on an up-to-date file every one of them fails with a
    // duplicate-column error, and one failure must not stop the others.
    for (auto sql : schema_sql::columnMigrations()) (void)c->execScript(sql);
    for (auto sql : schema_sql::indexes()) (void)c->execScript(sql);

    backfillDemoPin(*c, demo.ownerEmail, demo.ownerPin);
    backfillDemoPin(*c, demo.cashierEmail, demo.cashierPin);

    for (auto sql : schema_sql::appSettingsMigrations()) (void)c->execScript(sql);

    // A failed count reads as 0: the insert is then tried and at worst fails on the key.
    auto count = c->scalarInt("SELECT COUNT(*) FROM AppSettings");
    long long rows = (count && *count) ? **count : 0;
    if (rows == 0) {
        (void)c->execute(
            "INSERT INTO AppSettings (id, cafeName, language, allowManualRestock, "
            "showDemoCredentials, enableTax, taxRate) VALUES (1, ?, ?, 1, 1, 0, 0.0)",
            "TARVO POS", "id");
    }
}

}  // namespace db
