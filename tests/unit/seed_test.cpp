/*
 * Tests database seeding end to end against a fresh database file in a temporary directory. The
 * fixture's start() runs one process start: initDB, then seedDB, then seedOperationalData,
 * capturing everything written to stderr. Tests check per-table row counts, the exact seeded rows,
 * and that passwords and PINs are bcrypt-hashed. They also cover the log lines and their order,
 * restart behaviour, and the credentials file written beside the database. The demo settings
 * struct is shared state: tests clear parts of it before seeding, and the seed functions write any
 * values they generate back into it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "db/schema.hpp"
#include "db/seed.hpp"
#include "db_fixture.hpp"
#include "util/crypto.hpp"

namespace {

using dbtest::exec;
using dbtest::scalar;
using dbtest::text;

// Tables whose row counts counts() compares. Each name is concatenated straight into a SELECT, so
// only plain table identifiers belong here.
const std::vector<std::string> kSeededTables = {
    "User", "Category", "Ingredient", "Product", "ProductRecipe", "ModifierGroup", "Modifier",
    "ProductModifier", "ChartOfAccount", "RestaurantTable", "PaymentMethod", "KioskSettings",
    "AccountMapping", "CashCategory", "AppSettings"};

// Row counts after one start with every demo setting given. CashCategory stays at 0 because the
// five seeded accounts do not include the codes the categories point to;
// StandardChartCompletesMappingsAndCashCategories adds those accounts and then gets categories.
const std::map<std::string, long long> kFreshCounts = {
    {"User", 2},           {"Category", 5},        {"Ingredient", 12},    {"Product", 9},
    {"ProductRecipe", 25}, {"ModifierGroup", 4},   {"Modifier", 11},      {"ProductModifier", 55},
    {"ChartOfAccount", 5}, {"RestaurantTable", 6}, {"PaymentMethod", 3},  {"KioskSettings", 1},
    {"AccountMapping", 2}, {"CashCategory", 0},    {"AppSettings", 1}};

// Streams the whole file buffer into a string; a file that could not be opened yields an empty
// string.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The value after "label: " on its own line of the credentials file.
std::string fileValue(const std::string& content, const std::string& label) {
    std::smatch m;
    // Only parentheses are escaped, so a label such as "password (owner and cashier)" becomes
    // "password \(owner and cashier\)" and matches literally. The "(^|\n)" anchor stops "owner
    // PIN" from matching in the middle of another line. Group 2 captures the value up to the line
    // end.
    std::regex re("(^|\n)" + std::regex_replace(label, std::regex(R"([()])"), R"(\$&)") +
                  ": ([^\n]*)");
    // A missing label returns a visible marker instead of an empty string, so a failed EXPECT_EQ
    // names the label and cannot pass against an empty expected value.
    if (!std::regex_search(content, m, re)) return "<missing " + label + ">";
    return m[2];
}

// Each test gets its own directory, database and demo settings. Tests assign to demo before
// calling start() to simulate unset configuration, then read it back to see what seeding
// generated.
class SeedTest : public ::testing::Test {
protected:
    dbtest::TempDir dir;
    // Members initialise in declaration order, so dir exists before these paths are built and
    // before openDb creates the database file.
    std::filesystem::path file = dir.path() / "pos.db";
    // The credentials file is expected in the same directory as the database file whose path
    // seedDB receives.
    std::filesystem::path credentials = dir.path() / "initial-credentials.txt";
    std::shared_ptr<db::Database> d = dbtest::openDb(file);
    db::DemoAccounts demo{"owner@example.test", "kasir@example.test", "rahasia-demo-99",
                          "246810", "1357"};

    // One process start: schema, seeding, operational data. Answers what it logged.
    std::string start() {
        ::testing::internal::CaptureStderr();
        // The schema must exist before seedDB inserts rows. seedDB gets the database path so it
        // can place the credentials file next to it.
        db::initDB(*d, demo);
        db::seedDB(*d, demo, file.string());
        db::seedOperationalData(*d, demo);
        // Tests count newlines in this text, so any extra stderr output during seeding fails them.
        return ::testing::internal::GetCapturedStderr();
    }

    // Comparing the whole map against an expected map checks all fifteen tables in one assertion
    // and prints both maps on a mismatch.
    std::map<std::string, long long> counts() {
        std::map<std::string, long long> out;
        for (const auto& t : kSeededTables) out[t] = scalar(*d, "SELECT COUNT(*) FROM " + t);
        return out;
    }

    // Answers the stored hash, an empty string, or "<null>" for a NULL column, as the role
    // backfill cases expect.
    std::string pinOf(const std::string& name) {
        return text(*d, "SELECT pin FROM User WHERE name = ?", name);
    }

    void expectNoSecretsIn(const std::string& log) {
        for (const auto* s : {&demo.password, &demo.ownerPin, &demo.cashierPin}) {
            // An empty secret would always be "found" at position 0, so unset values are skipped.
            if (s->empty()) continue;
            EXPECT_EQ(log.find(*s), std::string::npos) << "secret in log: " << log;
        }
    }
};

TEST_F(SeedTest, FreshStartSeedsTheDemoShop) {
    const std::string log = start();
    EXPECT_EQ(counts(), kFreshCounts);

    struct Case {
        std::string sql, want;
    };
    // Each query joins rows in id order into one string, so one comparison checks every row's
    // values and their order. The ORDER BY inside the subquery fixes the order group_concat sees.
    const std::vector<Case> cases = {
        {"SELECT group_concat(name || '/' || email || '/' || role, ', ') FROM "
         "(SELECT * FROM User ORDER BY id)",
         "Owner Coffee Shop/owner@example.test/OWNER, Sarvik/kasir@example.test/CASHIER"},
        {"SELECT group_concat(name || '/' || icon || '/' || sortOrder, ' ') FROM "
         "(SELECT * FROM Category ORDER BY id)",
         "Food/Soup/0 Kopi/Coffee/1 Non-Kopi/GlassWater/2 Dessert/IceCream/3 Pastry/Croissant/4"},
        {"SELECT unit || '|' || currentStock || '|' || minStock || '|' || costPerUnit "
         "FROM Ingredient WHERE name = 'Susu Fresh Milk'",
         "ml|10000.0|2000.0|0.025"},
        {"SELECT group_concat(name, ',') FROM (SELECT name FROM Ingredient ORDER BY id)",
         "Biji Kopi Espresso,Susu Fresh Milk,Oat Milk,Paper Cup 8oz,Paper Cup 12oz,Gula Cair,"
         "Es Batu,Whipped Cream,Coklat Bubuk,Matcha Powder,Croissant,Brownies"},
        {"SELECT group_concat(p.name || '@' || c.name || '=' || CAST(p.basePrice AS INTEGER), "
         "', ') FROM (SELECT * FROM Product ORDER BY id) p JOIN Category c ON c.id = p.categoryId",
         "Es Kopi Susu@Kopi=18000, Cappuccino@Kopi=25000, Caffe Latte@Kopi=28000, "
         "Americano@Kopi=22000, Mocha@Kopi=30000, Matcha Latte@Non-Kopi=28000, "
         "Hot Chocolate@Non-Kopi=25000, Croissant@Pastry=25000, Brownies@Dessert=20000"},
        // Lines and total quantity per product catch a recipe row on the wrong product.
        {"SELECT group_concat(name || ':' || n || ':' || q, ' ') FROM (SELECT p.name, COUNT(*) n, "
         "CAST(SUM(r.quantity) AS INTEGER) q FROM ProductRecipe r JOIN Product p "
         "ON p.id = r.productId GROUP BY p.id ORDER BY p.id)",
         "Es Kopi Susu:5:234 Cappuccino:3:169 Caffe Latte:3:219 Americano:2:19 Mocha:4:179 "
         "Matcha Latte:3:216 Hot Chocolate:3:221 Croissant:1:1 Brownies:1:1"},
        {"SELECT group_concat(i.name || ':' || CAST(r.quantity AS INTEGER), ',') FROM "
         "(SELECT * FROM ProductRecipe ORDER BY ingredientId) r JOIN Ingredient i "
         "ON i.id = r.ingredientId WHERE r.productId = (SELECT id FROM Product WHERE name = 'Mocha')",
         "Biji Kopi Espresso:18,Susu Fresh Milk:150,Paper Cup 8oz:1,Coklat Bubuk:10"},
        {"SELECT COUNT(*) FROM ProductRecipe r JOIN Product p ON p.id = r.productId "
         "JOIN Ingredient i ON i.id = r.ingredientId WHERE p.name IN ('Croissant', 'Brownies') "
         "AND i.name = p.name AND r.quantity = 1",
         "2"},
        {"SELECT group_concat(name || ':' || isMultiple, ' ') FROM "
         "(SELECT * FROM ModifierGroup ORDER BY id)",
         "SIZE:0 MILK:0 SUGAR:0 EXTRA:1"},
        {"SELECT group_concat(m.name || '@' || g.name || '+' || CAST(m.priceAdd AS INTEGER), ', ') "
         "FROM (SELECT * FROM Modifier ORDER BY id) m JOIN ModifierGroup g ON g.id = m.groupId",
         "Small@SIZE+0, Medium@SIZE+3000, Large@SIZE+5000, Fresh Milk@MILK+0, Oat Milk@MILK+5000, "
         "0% Gula@SUGAR+0, 25% Gula@SUGAR+0, 50% Gula@SUGAR+0, 100% Gula@SUGAR+0, "
         "Extra Shot@EXTRA+5000, Whipped Cream@EXTRA+3000"},
        {"SELECT group_concat(name, ',') FROM (SELECT DISTINCT p.id, p.name FROM ProductModifier "
         "pm JOIN Product p ON p.id = pm.productId ORDER BY p.id)",
         "Es Kopi Susu,Cappuccino,Caffe Latte,Americano,Mocha"},
        {"SELECT MIN(n) || '-' || MAX(n) FROM (SELECT COUNT(*) n FROM ProductModifier "
         "GROUP BY modifierId)",
         "5-5"},
        {"SELECT group_concat(id || ':' || code || ':' || name || ':' || type || ':' || "
         "ifnull(subType, '-') || ':' || ifnull(parentId, '-') || ':' || isSystemAccount, ' | ') "
         "FROM (SELECT * FROM ChartOfAccount ORDER BY id)",
         "1:1-0000:Aktiva / Aset:ASSET:-:-:1 | 2:1-1001:Kas di Laci Kasir:ASSET:CASH:1:1 | "
         "3:2-0000:Kewajiban:LIABILITY:-:-:1 | 4:4-0000:Pendapatan:REVENUE:-:-:1 | "
         "5:4-1001:Pendapatan Penjualan:REVENUE:INCOME:4:1"},
        {"SELECT group_concat(name || '/' || capacity || '/' || status, ', ') FROM "
         "(SELECT * FROM RestaurantTable ORDER BY id)",
         "Meja 1/4/AVAILABLE, Meja 2/2/AVAILABLE, Meja 3/4/OCCUPIED, Meja 4/6/AVAILABLE, "
         "Meja VIP/8/RESERVED, Bar 1/2/AVAILABLE"},
        {"SELECT group_concat(name || '/' || type || '/' || ifnull(provider, '-') || '/' || "
         "ifnull(accountNumber, '-') || '/' || ifnull(holderName, '-') || '/' || isActive || '/' "
         "|| isSystem || '/' || ifnull(coaId, '-'), ', ') FROM (SELECT * FROM PaymentMethod "
         "ORDER BY id)",
         "Tunai/CASH/-/-/-/1/1/2, QRIS Midtrans/QRIS/Midtrans/-/-/1/1/-, "
         "Transfer BCA/TRANSFER/BCA/1234567890/Coffee Shop/1/0/-"},
        {"SELECT id || '|' || isActive || '|' || paymentMode || '|' || orderMode || '|' || "
         "qrisTimeout FROM KioskSettings",
         "1|1|BOTH|BOTH|300"},
        {"SELECT group_concat(m.key || '->' || a.code || ' (' || m.description || ')', ', ') "
         "FROM (SELECT * FROM AccountMapping ORDER BY id) m JOIN ChartOfAccount a "
         "ON a.id = m.accountId",
         "CASH_DRAWER->1-1001 (Akun Kas di Laci Kasir (Penampung uang tunai kasir)), "
         "SALES_REVENUE->4-1001 (Akun Pendapatan Penjualan Kasir)"},
    };
    // The SQL is printed on failure to show which case broke.
    for (const auto& c : cases) EXPECT_EQ(text(*d, c.sql), c.want) << c.sql;

    // Both accounts share the password; each has its own PIN, stored hashed.
    for (const auto& [name, pin] : {std::pair{"Owner Coffee Shop", demo.ownerPin},
                                    std::pair{"Sarvik", demo.cashierPin}}) {
        // bcryptVerify is used because the stored password is a salted hash, never equal to the
        // plain demo password.
        EXPECT_TRUE(crypto::bcryptVerify(
            demo.password, text(*d, "SELECT password FROM User WHERE name = ?", name)));
        EXPECT_TRUE(crypto::bcryptVerify(pin, pinOf(name))) << name;
    }

    // The expected stderr lines, in the order seeding must emit them.
    const std::vector<std::string> lines = {
        "🌱 Seeding initial data (Full Sync with seed)...", "🌱 Seeding COA...",
        "✅ Seeding completed.", "🌱 Seeding initial RestaurantTable...",
        "🌱 Seeding default Payment Methods...", "🌱 Seeding default Cash Categories..."};
    size_t at = 0;
    for (const auto& l : lines) {
        // The leading space and trailing newline force a whole message after whatever prefix the
        // logger writes. Searching from the previous match makes an out-of-order line fail even if
        // it is present.
        auto pos = log.find(" " + l + "\n", at);
        ASSERT_NE(pos, std::string::npos) << "missing or out of order: " << l << "\n" << log;
        at = pos;
    }
    // One newline per expected line means seeding logged nothing else.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(lines.size())) << log;
    expectNoSecretsIn(log);
    // With owner e-mail, password and both PINs supplied, nothing is generated, so no file is
    // written.
    EXPECT_FALSE(std::filesystem::exists(credentials)) << "every setting was given";
}

TEST_F(SeedTest, RestartAddsNothingButRefillsEmptiedTables) {
    start();
    const auto before = counts();
    // bcrypt salts every hash, so an unchanged stored PIN after the second start proves the owner
    // was not re-hashed or re-created.
    const std::string ownerPin = pinOf("Owner Coffee Shop");

    const std::string log = start();
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(pinOf("Owner Coffee Shop"), ownerPin);
    // Only the cash categories, still without their accounts, are tried again.
    EXPECT_NE(log.find("🌱 Seeding default Cash Categories..."), std::string::npos);
    // Exactly one line is logged on restart: the cash-category attempt.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    // Empties three operational tables so the next start must refill them.
    exec(*d, "DELETE FROM RestaurantTable; DELETE FROM PaymentMethod; DELETE FROM KioskSettings;");
    start();
    EXPECT_EQ(counts(), before);
    // Refilled tables get their original statuses, not a default. Tunai links to account id 2, the
    // cash drawer account from the seeded chart.
    EXPECT_EQ(text(*d, "SELECT status FROM RestaurantTable WHERE name = 'Meja 3'"), "OCCUPIED");
    EXPECT_EQ(text(*d, "SELECT status FROM RestaurantTable WHERE name = 'Meja VIP'"), "RESERVED");
    EXPECT_EQ(scalar(*d, "SELECT coaId FROM PaymentMethod WHERE name = 'Tunai'"), 2);
}

TEST_F(SeedTest, ExistingUserMeansNoDemoMenuAndNoGeneratedCredentials) {
    db::initDB(*d, demo);
    exec(*d, "INSERT INTO User (name, email, password, role, pin) "
             "VALUES ('Boss', 'boss@example.test', 'h', 'OWNER', 'p');");
    // Clears every setting. Because a user already exists, seeding must neither generate values
    // nor write them back into demo.
    demo = {};
    const std::string log = start();

    // The demo menu and the chart are skipped when a user exists. Tables, payment methods, kiosk
    // and app settings are still seeded at their fresh counts.
    auto want = kFreshCounts;
    for (auto t : {"Category", "Ingredient", "Product", "ProductRecipe", "ModifierGroup",
                   "Modifier", "ProductModifier", "ChartOfAccount", "AccountMapping"})
        want[t] = 0;
    want["User"] = 1;
    EXPECT_EQ(counts(), want);
    // With no chart rows, the cash payment method cannot be linked and its coaId stays NULL.
    EXPECT_EQ(text(*d, "SELECT coaId FROM PaymentMethod WHERE name = 'Tunai'"), "<null>")
        << "no drawer account exists to link";
    EXPECT_EQ(log.find("Seeding initial data"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(credentials));
    EXPECT_TRUE(demo.password.empty() && demo.ownerPin.empty() && demo.ownerEmail.empty());
}

TEST_F(SeedTest, MissingSettingsAreGeneratedAndWrittenToAPrivateFile) {
    demo = {};
    // With nothing configured, the seeding generates everything and must write it to disk.
    const std::string log = start();

    ASSERT_TRUE(std::filesystem::exists(credentials));
    struct stat st{};
    ASSERT_EQ(::stat(credentials.c_str(), &st), 0);
    // Masking with 07777 keeps the permission and special bits, so 0600 means only the owner can
    // read or write the file.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::string content = readFile(credentials);
    // Unset e-mails fall back to fixed defaults rather than generated ones.
    EXPECT_EQ(fileValue(content, "owner e-mail"), "owner@pos.local");
    EXPECT_EQ(fileValue(content, "cashier e-mail"), "cashier@pos.local");
    const std::string password = fileValue(content, "password (owner and cashier)");
    const std::string ownerPin = fileValue(content, "owner PIN");
    const std::string cashierPin = fileValue(content, "cashier PIN");
    // A generated password has at least 16 alphanumeric characters. A generated owner PIN has
    // exactly 6 digits and a cashier PIN exactly 4.
    EXPECT_GE(password.size(), 16u);
    EXPECT_TRUE(std::regex_match(password, std::regex("[A-Za-z0-9]+"))) << password;
    EXPECT_TRUE(std::regex_match(ownerPin, std::regex("[0-9]{6}"))) << ownerPin;
    EXPECT_TRUE(std::regex_match(cashierPin, std::regex("[0-9]{4}"))) << cashierPin;

    // The same values went into the accounts and back to the caller.
    EXPECT_EQ(demo.password, password);
    // Generated values are written back into demo, so the caller sees what went into the accounts.
    EXPECT_EQ(demo.ownerPin, ownerPin);
    EXPECT_EQ(demo.cashierPin, cashierPin);
    EXPECT_EQ(text(*d, "SELECT group_concat(email || ':' || role, ' ') FROM "
                       "(SELECT * FROM User ORDER BY id)"),
              "owner@pos.local:OWNER cashier@pos.local:CASHIER");
    // Both accounts share the generated password, but each stores its own PIN hash.
    for (const auto& [email, pin] :
         {std::pair{"owner@pos.local", ownerPin}, std::pair{"cashier@pos.local", cashierPin}}) {
        EXPECT_TRUE(crypto::bcryptVerify(
            password, text(*d, "SELECT password FROM User WHERE email = ?", email)));
        auto stored = text(*d, "SELECT pin FROM User WHERE email = ?", email);
        EXPECT_TRUE(crypto::bcryptVerify(pin, stored)) << email;
    }

    // The log gives the file's path, while expectNoSecretsIn checks that none of the generated
    // values appear in it.
    EXPECT_NE(log.find("Initial staff credentials written to " + credentials.string()),
              std::string::npos)
        << log;
    expectNoSecretsIn(log);
}

TEST_F(SeedTest, OnlyMissingSettingsAreGeneratedAndAnOldFileIsMadePrivate) {
    {
        // A pre-existing file with readable 0644 permissions and stale content must be replaced,
        // not appended to, and tightened to 0600.
        std::ofstream(credentials) << "stale\n";
        std::filesystem::permissions(credentials, std::filesystem::perms(0644));
    }
    // Only the password is unset here. given keeps the configured values before seeding overwrites
    // demo.password.
    demo.password.clear();
    const auto given = demo;
    start();

    struct stat st{};
    ASSERT_EQ(::stat(credentials.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string content = readFile(credentials);
    // The old content is gone, so the file was rewritten from scratch.
    EXPECT_EQ(content.find("stale"), std::string::npos);
    EXPECT_EQ(fileValue(content, "owner e-mail"), given.ownerEmail);
    EXPECT_EQ(fileValue(content, "password (owner and cashier)"), demo.password);
    // Configured secrets are not copied to disk.
    EXPECT_EQ(content.find(given.ownerPin), std::string::npos) << content;
    EXPECT_EQ(content.find(given.cashierPin), std::string::npos) << content;
    // Configured PINs pass through unchanged; only the missing password was generated.
    EXPECT_EQ(demo.ownerPin, given.ownerPin);
    EXPECT_EQ(demo.cashierPin, given.cashierPin);
    EXPECT_GE(demo.password.size(), 16u);
    EXPECT_TRUE(crypto::bcryptVerify(
        demo.password, text(*d, "SELECT password FROM User WHERE role = 'OWNER'")));
}

TEST_F(SeedTest, UnwritableCredentialsFileLeavesTheDatabaseUnseeded) {
    db::initDB(*d, demo);
    demo = {};
    // The parent directory does not exist, so the credentials file beside this path cannot be
    // created.
    const auto nowhere = dir.path() / "no-such-dir" / "pos.db";
    ::testing::internal::CaptureStderr();
    // Only seedDB runs here, with no operational seeding, to isolate the file-write failure.
    db::seedDB(*d, demo, nowhere.string());
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find("Warning: cannot write initial staff credentials"), std::string::npos)
        << log;
    // If the credentials cannot be written, no user and no demo menu are created.
    EXPECT_EQ(scalar(*d, "SELECT COUNT(*) FROM User"), 0);
    EXPECT_EQ(scalar(*d, "SELECT COUNT(*) FROM Category"), 0);
    EXPECT_TRUE(demo.password.empty() && demo.ownerPin.empty() && demo.cashierPin.empty())
        << "generated values that nobody can read are not used";
}

TEST_F(SeedTest, RoleBackfillGivesCashierPinOnlyToCashiersAndKitchen) {
    db::initDB(*d, demo);
    // An unset optional binds as SQL NULL, so NULL and the empty string are tested separately.
    struct Case {
        std::string name;
        std::optional<std::string> role, pin;
        std::string want;  // "owner", "cashier", or the exact stored text
    };
    // OWNER with an empty PIN gets the owner PIN. KITCHEN gets the cashier PIN, and so does "
    // cashier ", showing that roles are trimmed and case-folded. MANAGER, ADMIN and a NULL role
    // keep whatever they had, even an empty string. A user with an existing PIN keeps it.
    const std::vector<Case> cases = {
        {"Owner2", "OWNER", "", "owner"},
        {"Manager", "MANAGER", std::nullopt, "<null>"},
        {"Kitchen", "KITCHEN", std::nullopt, "cashier"},
        {"Spaced", " cashier ", std::nullopt, "cashier"},
        {"Admin", "ADMIN", "", ""},
        {"NoRole", std::nullopt, std::nullopt, "<null>"},
        {"HasPin", "CASHIER", "own-pin", "own-pin"},
    };
    {
        // The braces end the connection handle's lifetime before seedOperationalData runs.
        auto c = d->acquire();
        for (const auto& tc : cases)
            ASSERT_TRUE(c->execute(
                "INSERT INTO User (name, email, password, role, pin) VALUES (?, ?, 'h', ?, ?)",
                tc.name, tc.name + "@example.test", tc.role, tc.pin));
    }
    // demo still holds both configured PINs, which the backfill hashes into the matching users.
    db::seedOperationalData(*d, demo);
    for (const auto& tc : cases) {
        auto pin = pinOf(tc.name);
        if (tc.want == "owner") {
            EXPECT_TRUE(crypto::bcryptVerify(demo.ownerPin, pin)) << tc.name;
        } else if (tc.want == "cashier") {
            EXPECT_TRUE(crypto::bcryptVerify(demo.cashierPin, pin)) << tc.name;
        } else {
            EXPECT_EQ(pin, tc.want) << tc.name;
        }
    }

    // Without a cashier PIN setting a new kitchen user stays without one.
    exec(*d, "INSERT INTO User (name, email, password, role) "
             "VALUES ('Kitchen2', 'k2@example.test', 'h', 'KITCHEN');");
    // With the cashier PIN unset, the backfill has nothing to give cashier-class users.
    demo.cashierPin.clear();
    db::seedOperationalData(*d, demo);
    EXPECT_EQ(pinOf("Kitchen2"), "<null>");
}

TEST_F(SeedTest, StandardChartCompletesMappingsAndCashCategories) {
    start();
    // A mapping the shop pointed elsewhere before the accounts existed.
    exec(*d, "INSERT INTO AccountMapping (key, accountId, description) VALUES "
             "('EOD_DEPOSIT', 2, 'chosen by the owner');");
    // Adds the account codes that mappings and cash categories look up. The next start can then
    // complete them.
    exec(*d, R"SQL(
        INSERT INTO ChartOfAccount (code, name, type) VALUES
          ('1-1003', 'Bank BCA', 'ASSET'), ('1-1005', 'Piutang', 'ASSET'),
          ('6-2000', 'Selisih Kurang', 'EXPENSE'), ('4-2000', 'Pendapatan Lain', 'REVENUE'),
          ('6-1004', 'Perlengkapan', 'EXPENSE'), ('5-1001', 'HPP Bahan', 'COGS'),
          ('6-0000', 'Beban', 'EXPENSE'), ('3-1000', 'Modal', 'EQUITY');
    )SQL");
    start();

    // New mappings are appended after the existing ones and resolved by account code.
    // CASH_VARIANCE_INCOME and DEFAULT_PAY_IN_INCOME both land on 4-2000.
    EXPECT_EQ(text(*d,
                   "SELECT group_concat(m.key || '->' || a.code, ' ') FROM (SELECT * FROM "
                   "AccountMapping ORDER BY id) m JOIN ChartOfAccount a ON a.id = m.accountId"),
              "CASH_DRAWER->1-1001 SALES_REVENUE->4-1001 EOD_DEPOSIT->1-1001 "
              "NON_CASH_RECEIVABLE->1-1005 CASH_VARIANCE_EXPENSE->6-2000 "
              "CASH_VARIANCE_INCOME->4-2000 DEFAULT_PAY_OUT_EXPENSE->6-1004 "
              "DEFAULT_PAY_IN_INCOME->4-2000");
    EXPECT_EQ(text(*d, "SELECT description FROM AccountMapping WHERE key = 'EOD_DEPOSIT'"),
              "chosen by the owner");
    EXPECT_EQ(text(*d, "SELECT description FROM AccountMapping WHERE key = "
                       "'DEFAULT_PAY_OUT_EXPENSE'"),
              "Akun Beban Pengeluaran Kasir Default (Beban Perlengkapan & Kebersihan)");

    // Every category uses the drawer account 1-1001 as its contra account. sortOrder restarts at 1
    // for each type: four EXPENSE, then two INCOME.
    EXPECT_EQ(text(*d,
                   "SELECT group_concat(c.code || '/' || c.type || '/' || a.code || '/' || "
                   "k.code || '/' || c.sortOrder || '/' || c.isActive, ' ') FROM (SELECT * FROM "
                   "CashCategory ORDER BY id) c JOIN ChartOfAccount a ON a.id = c.accountId "
                   "JOIN ChartOfAccount k ON k.id = c.contraAccountId"),
              "OUT-BENSIN/EXPENSE/6-1004/1-1001/1/1 OUT-BAHAN/EXPENSE/5-1001/1-1001/2/1 "
              "OUT-TISU/EXPENSE/6-1004/1-1001/3/1 OUT-LAIN/EXPENSE/6-0000/1-1001/4/1 "
              "IN-MODAL/INCOME/3-1000/1-1001/1/1 IN-LAIN/INCOME/4-2000/1-1001/2/1");
    EXPECT_EQ(text(*d, "SELECT name FROM CashCategory WHERE code = 'OUT-BAHAN'"),
              "Bahan Baku Mendesak (Es Batu / Galon)");

    // Once the shop has categories, its deletions stand.
    exec(*d, "DELETE FROM CashCategory WHERE code = 'OUT-LAIN';");
    const std::string log = start();
    EXPECT_EQ(scalar(*d, "SELECT COUNT(*) FROM CashCategory"), 5);
    // An empty log shows that not even the cash-category attempt was made this time.
    EXPECT_EQ(log, "");
}

TEST_F(SeedTest, CashCategoryWithoutItsContraAccountIsStillSeeded) {
    db::initDB(*d, demo);
    // Only 6-1004 exists. The drawer account 1-1001 is absent because initDB alone seeds no chart.
    exec(*d, "INSERT INTO ChartOfAccount (code, name, type) VALUES ('6-1004', 'Perlengkapan', "
             "'EXPENSE');");
    // Called directly, without the rest of the start sequence.
    db::seedAccountMappingsAndCategories(*d);
    // Only the categories whose own account exists are inserted: the two that point to 6-1004.
    // Their contra account is left NULL rather than the category being skipped.
    EXPECT_EQ(text(*d, "SELECT group_concat(code || ':' || ifnull(contraAccountId, '-'), ' ') "
                       "FROM (SELECT * FROM CashCategory ORDER BY id)"),
              "OUT-BENSIN:- OUT-TISU:-");
    // Likewise, only the mapping whose target account exists is created.
    EXPECT_EQ(text(*d, "SELECT group_concat(key) FROM AccountMapping"), "DEFAULT_PAY_OUT_EXPENSE");
}

}  // namespace
