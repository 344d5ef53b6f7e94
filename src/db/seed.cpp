/*
 * Fills a new database with demo staff, a menu and a minimal chart of accounts, and on every start
 * adds operational rows that are still missing. seedDB runs only while User is empty. It generates
 * any missing demo credentials and writes them to a private file beside the database, hashes them,
 * inserts the two users, then seeds the menu and chart. Menu and chart seeding insert parent rows
 * first and keep name-to-id maps, so child rows can refer to their parents and are skipped when a
 * parent failed. seedOperationalData back-fills PINs and adds tables, payment methods and the
 * kiosk row only where a count finds none, then links account mappings and cash categories by
 * account code.
 */
#include "db/seed.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "util/crypto.hpp"
#include "util/log.hpp"
#include "util/strings.hpp"

namespace db {
namespace {

using IdsByName = std::map<std::string, long long, std::less<>>;
using OptText = std::optional<std::string_view>;

// These logins are used when no e-mail is configured. Like every other value, the e-mail is
// written into the credentials file.
constexpr std::string_view kGeneratedOwnerEmail = "owner@pos.local";
constexpr std::string_view kGeneratedCashierEmail = "cashier@pos.local";
// The file is created in the database's directory; see credentialsPath.
constexpr std::string_view kCredentialsFileName = "initial-credentials.txt";

// A count that cannot be read counts as 0, so the guarded seeding is attempted and at
// worst fails on a constraint.
template <class... A>
long long countOrZero(Conn& c, std::string_view sql, A&&... args) {
    // A query error and an empty value both fall through to 0, the same as a real count of 0.
    auto n = c.scalarInt(sql, std::forward<A>(args)...);
    return (n && *n) ? **n : 0;
}

// Answers nothing when the query fails or no account has this code. Callers use that to skip rows
// whose account is not there yet.
std::optional<long long> accountIdByCode(Conn& c, std::string_view code) {
    auto id = c.scalarInt("SELECT id FROM ChartOfAccount WHERE code = ? LIMIT 1", code);
    if (!id) return std::nullopt;
    return *id;
}

// std::less<> in IdsByName lets a string_view be looked up without building a std::string. Nothing
// is answered for a name whose insert failed.
std::optional<long long> lookup(const IdsByName& ids, std::string_view name) {
    auto it = ids.find(name);
    if (it == ids.end()) return std::nullopt;
    return it->second;
}

// Inserts one seed row and answers its id. A failure is reported with the row's name
// (never with a credential) and leaves the row without an id, so rows that refer to
// it are skipped rather than pointed at nothing.
template <class... A>
std::optional<long long> insertRow(Conn& c, std::string_view what, std::string_view name,
                                   std::string_view sql, A&&... args) {
    if (auto r = c.execute(sql, std::forward<A>(args)...); !r) {
        logx::printf("Warning: failed to seed {} {}: {}", what, name, r.error().message);
        return std::nullopt;
    }
    // The id comes from the connection's last insert, so this must follow the INSERT on the same
    // connection with no other insert in between.
    return c.lastInsertId();
}

// ---- first-start credentials ----

std::string freshPin(size_t digits, const std::string& mustDiffer) {
    // Distinct PINs keep the lock screen able to tell the owner from the cashier.
    std::string pin;
    // When both PINs are generated, the owner's has 6 digits and the cashier's 4, so they never
    // clash. A redraw can only happen when a configured PIN has the other one's length.
    do pin = crypto::randomDigits(digits);
    while (pin == mustDiffer);
    return pin;
}

// Fills every empty setting of `demo` with a generated value and answers the text of
// the credentials file, or nothing when every setting was given.
std::optional<std::string> generateMissing(DemoAccounts& demo) {
    // This is set whenever any setting was filled, so a fully configured demo produces no file.
    bool generated = false;
    // Fills one setting only if it is empty and reports whether it did. That answer later decides
    // whether the file shows the value itself or names its setting.
    auto note = [&](std::string& value, auto make) {
        if (!value.empty()) return false;
        value = make();
        generated = true;
        return true;
    };
    note(demo.ownerEmail, [] { return std::string(kGeneratedOwnerEmail); });
    note(demo.cashierEmail, [] { return std::string(kGeneratedCashierEmail); });
    // The one password is shared by both accounts, as the file text states.
    const bool newPassword = note(demo.password, [] { return crypto::randomToken(20); });
    // The owner PIN is drawn before the cashier's, so the cashier draw below compares against the
    // final owner PIN. If the cashier PIN is still empty here, any 6 digits differ from it.
    const bool newOwnerPin = note(demo.ownerPin, [&] { return freshPin(6, demo.cashierPin); });
    const bool newCashierPin =
        note(demo.cashierPin, [&] { return freshPin(4, demo.ownerPin); });
    if (!generated) return std::nullopt;

    // Only values generated here are written out; a configured value is named by its setting
    // instead. For example, a set password appears as "(as set in DEMO_PASSWORD)".
    auto secret = [](bool isNew, const std::string& value, std::string_view setting) {
        return isNew ? value : fmt::format("(as set in {})", setting);
    };
    return fmt::format(
        "# Staff accounts made at the first start of this database.\n"
        "# Log in, change these credentials, then delete this file.\n"
        "owner e-mail: {}\n"
        "cashier e-mail: {}\n"
        "password (owner and cashier): {}\n"
        "owner PIN: {}\n"
        "cashier PIN: {}\n",
        demo.ownerEmail, demo.cashierEmail,
        secret(newPassword, demo.password, "DEMO_PASSWORD"),
        secret(newOwnerPin, demo.ownerPin, "DEMO_OWNER_PIN"),
        secret(newCashierPin, demo.cashierPin, "DEMO_CASHIER_PIN"));
}

// This reads errno at once, so callers build the error before close() can overwrite it.
Error errnoError(std::string_view what) {
    return Error{fmt::format("{}: {}", what, std::generic_category().message(errno))};
}

Result<void> writeSecretFile(const std::filesystem::path& path, std::string_view text) {
    // O_NOFOLLOW: a planted symlink must not redirect the secrets elsewhere.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(errnoError("open"));
    // A file left from an earlier start keeps its old mode through O_CREAT.
    if (::fchmod(fd, 0600) != 0) {
        Error e = errnoError("chmod");
        ::close(fd);
        return std::unexpected(e);
    }
    // write may accept fewer bytes than offered. After a short write of 100 of 180 bytes,
    // remove_prefix leaves the last 80 for the next pass. EINTR retries the same bytes.
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Error e = errnoError("write");
            ::close(fd);
            return std::unexpected(e);
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    (void)::fsync(fd);
    if (::close(fd) != 0) return std::unexpected(errnoError("close"));
    return {};
}

// "data/pos.db" gives "data/initial-credentials.txt". A bare "pos.db" has an empty parent, so the
// file lands in the working directory.
std::filesystem::path credentialsPath(const std::string& databasePath) {
    return std::filesystem::path(databasePath).parent_path() / kCredentialsFileName;
}

// ---- demo menu ----

struct CategorySeed { std::string_view name, icon; int sortOrder; };
// Seeded names are looked up when children are inserted, so each name must be unique within its
// array. emplace would keep only the first id of a repeated name.
constexpr std::array<CategorySeed, 5> kCategories{{
    {"Food", "Soup", 0}, {"Kopi", "Coffee", 1}, {"Non-Kopi", "GlassWater", 2},
    {"Dessert", "IceCream", 3}, {"Pastry", "Croissant", 4},
}};

struct IngredientSeed { std::string_view name, unit; double stock, minStock, cost; };
constexpr std::array<IngredientSeed, 12> kIngredients{{
    {"Biji Kopi Espresso", "gram", 5000, 500, 0.5},
    {"Susu Fresh Milk", "ml", 10000, 2000, 0.025},
    {"Oat Milk", "ml", 3000, 500, 0.05},
    {"Paper Cup 8oz", "pcs", 500, 100, 0.8},
    {"Paper Cup 12oz", "pcs", 500, 100, 1},
    {"Gula Cair", "ml", 5000, 1000, 0.01},
    {"Es Batu", "gram", 20000, 5000, 0.002},
    {"Whipped Cream", "gram", 1000, 200, 0.1},
    {"Coklat Bubuk", "gram", 2000, 300, 0.08},
    {"Matcha Powder", "gram", 1000, 200, 0.25},
    {"Croissant", "pcs", 50, 10, 8},
    {"Brownies", "pcs", 30, 5, 5},
}};

// category must match a name in kCategories. A product whose category is absent or failed to
// insert is skipped.
struct ProductSeed { std::string_view name, category; double basePrice; };
constexpr std::array<ProductSeed, 9> kProducts{{
    {"Es Kopi Susu", "Kopi", 18000}, {"Cappuccino", "Kopi", 25000},
    {"Caffe Latte", "Kopi", 28000},  {"Americano", "Kopi", 22000},
    {"Mocha", "Kopi", 30000},        {"Matcha Latte", "Non-Kopi", 28000},
    {"Hot Chocolate", "Non-Kopi", 25000}, {"Croissant", "Pastry", 25000},
    {"Brownies", "Dessert", 20000},
}};

// Both names must match seeded rows. Products and ingredients use separate maps, so "Croissant"
// can name both without a clash.
struct RecipeSeed { std::string_view product, ingredient; double quantity; };
constexpr std::array<RecipeSeed, 25> kRecipes{{
    {"Es Kopi Susu", "Biji Kopi Espresso", 18}, {"Es Kopi Susu", "Susu Fresh Milk", 100},
    {"Es Kopi Susu", "Gula Cair", 15},          {"Es Kopi Susu", "Es Batu", 100},
    {"Es Kopi Susu", "Paper Cup 8oz", 1},
    {"Cappuccino", "Biji Kopi Espresso", 18},   {"Cappuccino", "Susu Fresh Milk", 150},
    {"Cappuccino", "Paper Cup 8oz", 1},
    {"Caffe Latte", "Biji Kopi Espresso", 18},  {"Caffe Latte", "Susu Fresh Milk", 200},
    {"Caffe Latte", "Paper Cup 8oz", 1},
    {"Americano", "Biji Kopi Espresso", 18},    {"Americano", "Paper Cup 8oz", 1},
    {"Mocha", "Biji Kopi Espresso", 18},        {"Mocha", "Susu Fresh Milk", 150},
    {"Mocha", "Coklat Bubuk", 10},              {"Mocha", "Paper Cup 8oz", 1},
    {"Matcha Latte", "Matcha Powder", 15},      {"Matcha Latte", "Susu Fresh Milk", 200},
    {"Matcha Latte", "Paper Cup 8oz", 1},
    {"Hot Chocolate", "Coklat Bubuk", 20},      {"Hot Chocolate", "Susu Fresh Milk", 200},
    {"Hot Chocolate", "Paper Cup 8oz", 1},
    {"Croissant", "Croissant", 1},
    {"Brownies", "Brownies", 1},
}};

struct GroupSeed { std::string_view name; bool isMultiple; };
constexpr std::array<GroupSeed, 4> kModifierGroups{{
    {"SIZE", false}, {"MILK", false}, {"SUGAR", false}, {"EXTRA", true},
}};

struct ModifierSeed { std::string_view name, group; double priceAdd; };
constexpr std::array<ModifierSeed, 11> kModifiers{{
    {"Small", "SIZE", 0},        {"Medium", "SIZE", 3000},    {"Large", "SIZE", 5000},
    {"Fresh Milk", "MILK", 0},   {"Oat Milk", "MILK", 5000},
    {"0% Gula", "SUGAR", 0},     {"25% Gula", "SUGAR", 0},    {"50% Gula", "SUGAR", 0},
    {"100% Gula", "SUGAR", 0},
    {"Extra Shot", "EXTRA", 5000}, {"Whipped Cream", "EXTRA", 3000},
}};

// Every modifier is offered on the espresso drinks only.
constexpr std::array<std::string_view, 5> kModifierProducts{
    "Es Kopi Susu", "Cappuccino", "Caffe Latte", "Americano", "Mocha"};

// subType and parentCode are optional; the top-level accounts have neither.
struct AccountSeed { std::string_view code, name, type; OptText subType, parentCode; };
// The payment-method and mapping seeds find these by code.
const std::array<AccountSeed, 5> kMinimalChart{{
    {"1-0000", "Aktiva / Aset", "ASSET", std::nullopt, std::nullopt},
    {"1-1001", "Kas di Laci Kasir", "ASSET", "CASH", "1-0000"},
    {"2-0000", "Kewajiban", "LIABILITY", std::nullopt, std::nullopt},
    {"4-0000", "Pendapatan", "REVENUE", std::nullopt, std::nullopt},
    {"4-1001", "Pendapatan Penjualan", "REVENUE", "INCOME", "4-0000"},
}};

// The loops run in dependency order: categories and ingredients, then products, recipes, groups
// and modifiers. Each child resolves its parents through maps filled by earlier loops, so
// reordering the loops would make those lookups fail.
void seedMenu(Conn& c) {
    IdsByName categories, ingredients, products, groups;

    for (const auto& s : kCategories)
        if (auto id = insertRow(c, "category", s.name,
                                "INSERT INTO Category (name, icon, sortOrder) VALUES (?, ?, ?)",
                                s.name, s.icon, s.sortOrder))
            categories.emplace(s.name, *id);

    for (const auto& s : kIngredients)
        if (auto id = insertRow(c, "ingredient", s.name,
                                "INSERT INTO Ingredient (name, unit, currentStock, minStock, "
                                "costPerUnit) VALUES (?, ?, ?, ?, ?)",
                                s.name, s.unit, s.stock, s.minStock, s.cost))
            ingredients.emplace(s.name, *id);

    for (const auto& s : kProducts) {
        auto category = lookup(categories, s.category);
        if (!category) continue;
        if (auto id = insertRow(c, "product", s.name,
                                "INSERT INTO Product (name, categoryId, basePrice) VALUES (?, ?, ?)",
                                s.name, *category, s.basePrice))
            products.emplace(s.name, *id);
    }

    for (const auto& s : kRecipes) {
        auto product = lookup(products, s.product);
        auto ingredient = lookup(ingredients, s.ingredient);
        if (!product || !ingredient) continue;
        (void)insertRow(c, "recipe of", s.product,
                        "INSERT INTO ProductRecipe (productId, ingredientId, quantity) "
                        "VALUES (?, ?, ?)",
                        *product, *ingredient, s.quantity);
    }

    for (const auto& s : kModifierGroups)
        if (auto id = insertRow(c, "modifier group", s.name,
                                "INSERT INTO ModifierGroup (name, isMultiple) VALUES (?, ?)",
                                s.name, s.isMultiple))
            groups.emplace(s.name, *id);

    for (const auto& s : kModifiers) {
        auto group = lookup(groups, s.group);
        if (!group) continue;
        auto modifier = insertRow(c, "modifier", s.name,
                                  "INSERT INTO Modifier (name, groupId, priceAdd) VALUES (?, ?, ?)",
                                  s.name, *group, s.priceAdd);
        if (!modifier) continue;
        // Every modifier, of every group, is linked to each espresso product that was inserted.
        // That is 11 modifiers times 5 products, so up to 55 rows.
        for (auto productName : kModifierProducts)
            if (auto product = lookup(products, productName))
                (void)insertRow(c, "product modifier", s.name,
                                "INSERT INTO ProductModifier (productId, modifierId) VALUES (?, ?)",
                                *product, *modifier);
    }
}

// Parents come before children in kMinimalChart. By the time 1-1001 is reached, the map already
// holds the id of 1-0000.
void seedMinimalChart(Conn& c) {
    logx::line("🌱 Seeding COA...");
    IdsByName accounts;
    for (const auto& s : kMinimalChart) {
        std::optional<long long> parent;
        // If the parent's insert failed, lookup answers nothing and the child is still inserted,
        // without a parent id.
        if (s.parentCode) parent = lookup(accounts, *s.parentCode);
        if (auto id = insertRow(c, "account", s.code,
                                "INSERT INTO ChartOfAccount (code, name, type, subType, parentId, "
                                "isSystemAccount) VALUES (?, ?, ?, ?, ?, 1)",
                                s.code, s.name, s.type, s.subType, parent))
            accounts.emplace(s.code, *id);
    }
}

// ---- operational data ----

// OWNER gets the owner PIN; only cashiers and kitchen staff get the cashier PIN, so a
// manager or any other role is never handed a PIN known to the whole counter.
void backfillPinsByRole(Conn& c, const DemoAccounts& demo) {
    struct Missing { long long id; std::string role; };
    std::vector<Missing> users;
    // Only users with no PIN are read. Roles are trimmed and upper-cased, so " cashier" counts as
    // CASHIER.
    auto st = c.prepare("SELECT id, role FROM User WHERE pin IS NULL OR pin = ''");
    if (!st) return;
    (void)st->forEach([&](Stmt& row) {
        users.push_back({row.getInt(0), str::toUpper(str::trimView(row.getText(1)))});
    });
    *st = Stmt{};  // release before the updates reuse the connection

    // All rows are collected before any update, so no UPDATE runs while the SELECT is still
    // stepping.
    for (const auto& u : users) {
        const std::string* pin = nullptr;
        if (u.role == "OWNER") pin = &demo.ownerPin;
        else if (u.role == "CASHIER" || u.role == "KITCHEN") pin = &demo.cashierPin;
        // Roles other than OWNER, CASHIER and KITCHEN are skipped, as is a configured PIN that is
        // empty.
        if (!pin || pin->empty()) continue;
        auto hash = crypto::bcryptHash(*pin);
        // A failed hash skips the user. The UPDATE's WHERE repeats the empty-PIN test, so a PIN
        // set after the SELECT is kept.
        if (!hash) continue;
        (void)c.execute("UPDATE User SET pin = ? WHERE id = ? AND (pin IS NULL OR pin = '')",
                        *hash, u.id);
    }
}

struct TableSeed { std::string_view name; int capacity; std::string_view status; };
constexpr std::array<TableSeed, 6> kTables{{
    {"Meja 1", 4, "AVAILABLE"}, {"Meja 2", 2, "AVAILABLE"}, {"Meja 3", 4, "OCCUPIED"},
    {"Meja 4", 6, "AVAILABLE"}, {"Meja VIP", 8, "RESERVED"}, {"Bar 1", 2, "AVAILABLE"},
}};

struct MappingSeed { std::string_view key, accountCode, description; };
// Several codes here are not in kMinimalChart. With only that chart, CASH_DRAWER (1-1001) and
// SALES_REVENUE (4-1001) are the only mappings that can be made.
constexpr std::array<MappingSeed, 8> kMappings{{
    {"CASH_DRAWER", "1-1001", "Akun Kas di Laci Kasir (Penampung uang tunai kasir)"},
    {"EOD_DEPOSIT", "1-1003", "Akun Default Setoran Kas EOD (Bank BCA / Kas Utama)"},
    {"SALES_REVENUE", "4-1001", "Akun Pendapatan Penjualan Kasir"},
    {"NON_CASH_RECEIVABLE", "1-1005", "Akun Piutang Non-Tunai / EDC / QRIS"},
    {"CASH_VARIANCE_EXPENSE", "6-2000", "Akun Beban Selisih Kas Kurang"},
    {"CASH_VARIANCE_INCOME", "4-2000", "Akun Pendapatan Selisih Kas Lebih"},
    {"DEFAULT_PAY_OUT_EXPENSE", "6-1004",
     "Akun Beban Pengeluaran Kasir Default (Beban Perlengkapan & Kebersihan)"},
    {"DEFAULT_PAY_IN_INCOME", "4-2000", "Akun Pemasukan Kasir Default (Pendapatan Lain-lain)"},
}};

struct CashCategorySeed {
    std::string_view code, name, type, accountCode, contraCode;
    int sortOrder;
};
// No accountCode here is in kMinimalChart, so with only that chart every row is skipped. The table
// then stays empty and a later start tries again.
constexpr std::array<CashCategorySeed, 6> kCashCategories{{
    {"OUT-BENSIN", "Beli Bensin & Transportasi", "EXPENSE", "6-1004", "1-1001", 1},
    {"OUT-BAHAN", "Bahan Baku Mendesak (Es Batu / Galon)", "EXPENSE", "5-1001", "1-1001", 2},
    {"OUT-TISU", "Perlengkapan & Kebersihan (Tisu, Sabun, Plastik)", "EXPENSE", "6-1004",
     "1-1001", 3},
    {"OUT-LAIN", "Biaya Operasional Lainnya", "EXPENSE", "6-0000", "1-1001", 4},
    {"IN-MODAL", "Tambahan Modal Kasir", "INCOME", "3-1000", "1-1001", 1},
    {"IN-LAIN", "Pendapatan Lain-lain", "INCOME", "4-2000", "1-1001", 2},
}};

}  // namespace

// Unlike countOrZero, an unreadable user count stops seeding here. An error therefore never leads
// to a second set of demo users.
void seedDB(Database& db, DemoAccounts& demo, const std::string& databasePath) {
    auto c = db.acquire();
    // Any existing user means the shop is set up: the demo data would only be noise.
    auto users = c->scalarInt("SELECT COUNT(*) FROM User");
    if (!users || !*users || **users != 0) return;

    logx::line("🌱 Seeding initial data (Full Sync with seed)...");

    // Nobody may log in with an empty password or PIN: missing settings are generated,
    // and the only copy goes to a file readable by the server's account alone.
    const DemoAccounts given = demo;
    if (auto text = generateMissing(demo)) {
        auto path = credentialsPath(databasePath);
        if (auto r = writeSecretFile(path, *text); !r) {
            // Accounts whose credentials nobody can learn would lock the shop out;
            // leaving User empty lets the next start try again.
            logx::printf("Warning: cannot write initial staff credentials to {}: {}; "
                         "staff accounts not created",
                         path.string(), r.error().message);
            // This restores the settings as given, so the caller's demo holds no generated value
            // that was never written anywhere.
            demo = given;
            return;
        }
        logx::printf("Initial staff credentials written to {}", path.string());
    }

    // Every hash must succeed before any user is inserted, so no account is created with a missing
    // hash.
    auto password = crypto::bcryptHash(demo.password);
    auto ownerPin = crypto::bcryptHash(demo.ownerPin);
    auto cashierPin = crypto::bcryptHash(demo.cashierPin);
    if (!password || !ownerPin || !cashierPin) {
        logx::line("Warning: cannot hash the initial staff credentials; staff accounts not created");
        return;
    }

    // Both users store the same password hash; each has its own PIN hash.
    constexpr std::string_view insertUser =
        "INSERT INTO User (name, email, password, role, pin) VALUES (?, ?, ?, ?, ?)";
    (void)insertRow(*c, "user", demo.ownerEmail, insertUser, "Owner Coffee Shop",
                    demo.ownerEmail, *password, "OWNER", *ownerPin);
    (void)insertRow(*c, "user", demo.cashierEmail, insertUser, "Sarvik", demo.cashierEmail,
                    *password, "CASHIER", *cashierPin);

    // These run after the users, on the same connection. seedMinimalChart provides the 1-1001 and
    // 4-1001 accounts that the payment-method and mapping seeds look up.
    seedMenu(*c);
    seedMinimalChart(*c);
    logx::line("✅ Seeding completed.");
}

// Each block checks its own table, so a start after a partial seed fills only what is still empty.
void seedOperationalData(Database& db, const DemoAccounts& demo) {
    {
        // The braces return this connection to the pool before seedAccountMappingsAndCategories
        // acquires one, so it can reuse it instead of opening another.
        auto c = db.acquire();
        // This runs on every start, so any user still without a PIN receives one by role.
        backfillPinsByRole(*c, demo);

        if (countOrZero(*c, "SELECT COUNT(*) FROM RestaurantTable") == 0) {
            logx::line("🌱 Seeding initial RestaurantTable...");
            for (const auto& t : kTables)
                (void)c->execute(
                    "INSERT INTO RestaurantTable (name, capacity, status) VALUES (?, ?, ?)",
                    t.name, t.capacity, t.status);
        }

        if (countOrZero(*c, "SELECT COUNT(*) FROM PaymentMethod") == 0) {
            logx::line("🌱 Seeding default Payment Methods...");
            // Cash is booked to the drawer account; looked up by code so that a chart
            // numbered differently from the seeded one still links the right account.
            auto drawer = accountIdByCode(*c, "1-1001");
            // Only the cash method gets an account link. If 1-1001 is missing, drawer is empty and
            // cash is still inserted.
            constexpr std::string_view insert =
                "INSERT INTO PaymentMethod (name, type, provider, accountNumber, holderName, "
                "isActive, isSystem, coaId) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
            (void)c->execute(insert, "Tunai", "CASH", nullptr, nullptr, nullptr, 1, 1, drawer);
            (void)c->execute(insert, "QRIS Midtrans", "QRIS", "Midtrans", nullptr, nullptr, 1,
                             1, nullptr);
            (void)c->execute(insert, "Transfer BCA", "TRANSFER", "BCA", "1234567890",
                             "Coffee Shop", 1, 0, nullptr);
        }

        // The row is inserted with id 1 only while the table is empty.
        if (countOrZero(*c, "SELECT COUNT(*) FROM KioskSettings") == 0)
            (void)c->execute(
                "INSERT INTO KioskSettings (id, isActive, paymentMode, orderMode, qrisTimeout) "
                "VALUES (1, 1, 'BOTH', 'BOTH', 300)");
    }
    seedAccountMappingsAndCategories(db);
}

// Can run repeatedly: each mapping is checked by its key and the categories by an empty table, so
// a repeat adds nothing that is already there.
void seedAccountMappingsAndCategories(Database& db) {
    auto c = db.acquire();

    // A mapping whose account is not there yet is added at a later start, once the
    // full chart provides it; an existing mapping is never repointed.
    for (const auto& m : kMappings) {
        if (countOrZero(*c, "SELECT COUNT(*) FROM AccountMapping WHERE key = ?", m.key) != 0)
            continue;
        auto account = accountIdByCode(*c, m.accountCode);
        if (!account) continue;
        (void)c->execute(
            "INSERT INTO AccountMapping (key, accountId, description) VALUES (?, ?, ?)", m.key,
            *account, m.description);
    }

    // Categories are seeded only into an empty table: once the shop has edited them,
    // its choices stand.
    if (countOrZero(*c, "SELECT COUNT(*) FROM CashCategory") != 0) return;
    logx::line("🌱 Seeding default Cash Categories...");
    for (const auto& s : kCashCategories) {
        auto account = accountIdByCode(*c, s.accountCode);
        if (!account) continue;
        // A missing contra account does not skip the row; contra is then passed empty.
        auto contra = accountIdByCode(*c, s.contraCode);
        (void)c->execute(
            "INSERT INTO CashCategory (code, name, type, accountId, contraAccountId, isActive, "
            "sortOrder) VALUES (?, ?, ?, ?, ?, 1, ?)",
            s.code, s.name, s.type, *account, contra, s.sortOrder);
    }
}

}  // namespace db
