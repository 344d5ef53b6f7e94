#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "db/schema.hpp"
#include "db_fixture.hpp"
#include "util/crypto.hpp"

namespace {

using dbtest::exec;
using dbtest::scalar;
using dbtest::text;

// Column notation: "name TYPE [nn] [uq] [pkN] [->Table[!]] [=default]". nn: NOT NULL;
// uq: single-column UNIQUE; pkN: N-th column of the primary key; ->Table: foreign key to
// Table(id), "!" for ON DELETE CASCADE; "=" takes the rest of the text as the default.
struct ExpectedTable {
    std::string name;
    // Column lines in the table's declared order, each written in the notation above, so they
    // compare element by element with describe's output.
    std::vector<std::string> columns;
};

// The text a CURRENT_TIMESTAMP default takes in a column line; the leading = marks it as the
// default part.
const std::string kNow = "=CURRENT_TIMESTAMP";

// Tables are listed in creation order, because the first test compares this order with the rowid
// order of sqlite_master. ProductRecipe and ProductModifier have two-column keys (pk1, pk2) and no
// id; the settings tables give id a default of 1.
const std::vector<ExpectedTable> kTables = {
    {"User", {"id INTEGER pk1", "name TEXT nn", "email TEXT nn uq", "password TEXT nn",
              "role TEXT ='CASHIER'", "pin TEXT", "isActive BOOLEAN =1",
              "createdAt DATETIME " + kNow, "updatedAt DATETIME " + kNow}},
    {"Category", {"id INTEGER pk1", "name TEXT nn uq", "icon TEXT", "sortOrder INTEGER =0",
                  "isActive BOOLEAN =1", "createdAt DATETIME " + kNow}},
    {"Product", {"id INTEGER pk1", "name TEXT nn", "categoryId INTEGER nn ->Category",
                 "basePrice REAL nn", "imageUrl TEXT", "isActive BOOLEAN =1",
                 "createdAt DATETIME " + kNow, "updatedAt DATETIME " + kNow}},
    {"Ingredient", {"id INTEGER pk1", "name TEXT nn uq", "unit TEXT nn",
                    "currentStock REAL =0", "minStock REAL =0", "costPerUnit REAL =0",
                    "createdAt DATETIME " + kNow, "updatedAt DATETIME " + kNow}},
    {"Supplier", {"id INTEGER pk1", "name TEXT nn uq", "contactName TEXT", "phone TEXT",
                  "address TEXT", "isActive BOOLEAN =1", "createdAt DATETIME " + kNow,
                  "updatedAt DATETIME " + kNow}},
    {"ProductRecipe", {"productId INTEGER nn pk1 ->Product",
                       "ingredientId INTEGER nn pk2 ->Ingredient", "quantity REAL nn"}},
    {"ModifierGroup", {"id INTEGER pk1", "name TEXT nn", "isMultiple BOOLEAN =0",
                       "createdAt DATETIME " + kNow}},
    {"Modifier", {"id INTEGER pk1", "name TEXT nn", "groupId INTEGER nn ->ModifierGroup",
                  "priceAdd REAL =0", "isActive BOOLEAN =1", "createdAt DATETIME " + kNow}},
    {"ModifierIngredient", {"id INTEGER pk1", "modifierId INTEGER nn ->Modifier!",
                            "ingredientId INTEGER nn ->Ingredient", "quantity REAL nn"}},
    {"ProductModifier", {"productId INTEGER nn pk1 ->Product",
                         "modifierId INTEGER nn pk2 ->Modifier"}},
    {"ChartOfAccount", {"id INTEGER pk1", "code TEXT nn uq", "name TEXT nn", "type TEXT nn",
                        "subType TEXT", "parentId INTEGER ->ChartOfAccount",
                        "isSystemAccount BOOLEAN =0", "createdAt DATETIME " + kNow,
                        "balance REAL =0", "isActive BOOLEAN =1", "description TEXT",
                        "sortOrder INTEGER =0"}},
    {"sessions", {"id TEXT pk1", "userId INTEGER nn ->User", "expiresAt DATETIME nn",
                  "createdAt DATETIME " + kNow}},
    {"AppSettings", {"id INTEGER pk1 =1", "cafeName TEXT ='TARVO POS'", "language TEXT ='id'",
                     "logoUrl TEXT", "storeAddress TEXT =''", "storePhone TEXT =''",
                     "allowManualRestock BOOLEAN =1", "showDemoCredentials BOOLEAN =1",
                     "enableTax BOOLEAN =0", "taxRate REAL =0.0", "allowLanAccess BOOLEAN =1",
                     "updatedAt DATETIME " + kNow}},
    {"PaymentSettings", {"id INTEGER pk1 =1", "qrisMode TEXT ='AUTOMATIC'",
                         "manualQrisImageUrl TEXT", "gatewayApiKey TEXT",
                         "gatewayMerchantId TEXT", "isActiveTransfer BOOLEAN =1",
                         "bankAccountInfo TEXT", "updatedAt DATETIME " + kNow}},
    {"PaymentMethod", {"id INTEGER pk1", "name TEXT nn", "type TEXT nn", "provider TEXT",
                       "accountNumber TEXT", "holderName TEXT", "isActive BOOLEAN =1",
                       "isSystem BOOLEAN =0", "coaId INTEGER ->ChartOfAccount",
                       "createdAt DATETIME " + kNow, "updatedAt DATETIME " + kNow}},
    {"DisplaySettings", {"id INTEGER pk1 =1", "videoUrl TEXT", "isVideoEnabled BOOLEAN =1",
                         "isMuted BOOLEAN =1", "volume INTEGER =50",
                         "updatedAt DATETIME " + kNow}},
    {"RestaurantTable", {"id INTEGER pk1", "name TEXT nn", "capacity INTEGER =4",
                         "status TEXT ='AVAILABLE'", "createdAt DATETIME " + kNow,
                         "updatedAt DATETIME " + kNow}},
    {"Shift", {"id INTEGER pk1", "userId INTEGER nn ->User", "shiftType TEXT ='REGULAR'",
               "startCash REAL =0", "expectedCash REAL =0", "endCash REAL",
               "difference REAL =0", "status TEXT ='OPEN'", "approvedBy INTEGER ->User",
               "approvedAt DATETIME", "startedAt DATETIME " + kNow, "endedAt DATETIME",
               "closeType TEXT", "handedOverToUserId INTEGER", "handoverAmount REAL",
               "bankDepositAmount REAL =0", "createdAt DATETIME " + kNow,
               "depositAccountId INTEGER"}},
    {"CashDrawerLog", {"id INTEGER pk1", "shiftId INTEGER nn ->Shift",
                       "userId INTEGER nn ->User", "type TEXT nn", "amount REAL nn",
                       "notes TEXT", "createdAt DATETIME " + kNow, "categoryId INTEGER",
                       "accountId INTEGER"}},
    {"Customer", {"id INTEGER pk1", "name TEXT nn", "phone TEXT uq",
                  "createdAt DATETIME " + kNow, "updatedAt DATETIME " + kNow}},
    {"Transaction", {"id INTEGER pk1", "invoiceNo TEXT nn uq", "cashierId INTEGER ->User",
                     "customerId INTEGER", "customerName TEXT", "tableNumber TEXT",
                     "subtotal REAL nn", "tax REAL nn", "discount REAL =0", "total REAL nn",
                     "paymentMethod TEXT nn", "amountPaid REAL nn", "change REAL =0",
                     "status TEXT ='PAID'", "notes TEXT", "shiftId INTEGER ->Shift",
                     "createdAt DATETIME " + kNow, "paidAt DATETIME " + kNow,
                     "source TEXT ='POS'", "queueNumber TEXT"}},
    {"TransactionItem", {"id INTEGER pk1", "transactionId INTEGER nn ->Transaction",
                         "productId INTEGER nn", "quantity INTEGER nn", "unitPrice REAL nn",
                         "modifiers TEXT", "notes TEXT", "subtotal REAL nn",
                         "createdAt DATETIME " + kNow}},
    {"TransactionPayment", {"id INTEGER pk1", "transactionId INTEGER nn ->Transaction",
                            "paymentMethodId INTEGER", "method TEXT nn", "amount REAL nn",
                            "createdAt DATETIME " + kNow}},
    {"JournalEntry", {"id INTEGER pk1", "refNumber TEXT nn uq", "sourceType TEXT ='MANUAL'",
                      "sourceId INTEGER", "description TEXT nn", "date DATETIME nn",
                      "postedAt DATETIME " + kNow, "postedBy INTEGER nn =1",
                      "isLocked BOOLEAN =0"}},
    {"JournalDetail", {"id INTEGER pk1", "journalEntryId INTEGER nn ->JournalEntry",
                       "accountId INTEGER nn ->ChartOfAccount", "debit REAL =0",
                       "credit REAL =0", "description TEXT"}},
    {"KioskSettings", {"id INTEGER pk1 =1", "isActive BOOLEAN =1", "paymentMode TEXT ='BOTH'",
                       "orderMode TEXT ='BOTH'", "qrisImageUrl TEXT", "qrisTimeout INTEGER =300",
                       "updatedAt DATETIME " + kNow}},
    {"StockLog", {"id INTEGER pk1", "ingredientId INTEGER nn ->Ingredient",
                  "transactionId INTEGER ->Transaction", "type TEXT nn", "quantity REAL nn",
                  "notes TEXT", "createdAt DATETIME " + kNow}},
    {"StockOpname", {"id INTEGER pk1", "opnameNumber TEXT nn uq", "status TEXT nn ='DRAFT'",
                     "conductedBy INTEGER nn ->User", "notes TEXT",
                     "createdAt DATETIME " + kNow, "completedAt DATETIME"}},
    {"StockOpnameItem", {"id INTEGER pk1", "stockOpnameId INTEGER nn ->StockOpname!",
                         "ingredientId INTEGER nn ->Ingredient", "systemStock REAL nn",
                         "actualStock REAL", "difference REAL", "notes TEXT"}},
    {"SavedBill", {"id INTEGER pk1", "name TEXT nn", "items TEXT nn",
                   "createdAt DATETIME " + kNow, "updatedAt DATETIME " + kNow}},
    {"CashRequest", {"id INTEGER pk1", "shiftId INTEGER nn ->Shift", "amount REAL nn",
                     "status TEXT ='PENDING'", "notes TEXT", "requestedAt DATETIME " + kNow,
                     "approvedAt DATETIME", "approvedBy INTEGER ->User"}},
    {"AccountMapping", {"id INTEGER pk1", "key TEXT nn uq",
                        "accountId INTEGER nn ->ChartOfAccount", "description TEXT",
                        "updatedAt DATETIME " + kNow}},
    {"CashCategory", {"id INTEGER pk1", "code TEXT nn uq", "name TEXT nn", "type TEXT nn",
                      "accountId INTEGER nn ->ChartOfAccount",
                      "contraAccountId INTEGER ->ChartOfAccount", "isActive BOOLEAN =1",
                      "sortOrder INTEGER =0", "createdAt DATETIME " + kNow,
                      "updatedAt DATETIME " + kNow}},
    {"PurchaseOrder", {"id INTEGER pk1", "poNumber TEXT nn uq", "supplierId INTEGER nn ->Supplier",
                       "status TEXT nn ='PENDING'", "totalAmount REAL nn =0", "notes TEXT",
                       "createdAt DATETIME " + kNow, "updatedAt DATETIME " + kNow}},
    {"PurchaseOrderItem", {"id INTEGER pk1", "purchaseOrderId INTEGER nn ->PurchaseOrder!",
                           "ingredientId INTEGER nn ->Ingredient", "quantity REAL nn",
                           "unitPrice REAL nn", "subtotal REAL nn"}},
    {"AccountsPayable", {"id INTEGER pk1", "purchaseOrderId INTEGER nn uq ->PurchaseOrder",
                         "supplierId INTEGER nn ->Supplier", "totalAmount REAL nn =0",
                         "paidAmount REAL nn =0", "status TEXT nn ='UNPAID'",
                         "dueDate DATETIME", "notes TEXT", "createdAt DATETIME " + kNow,
                         "updatedAt DATETIME " + kNow}},
    {"APPayment", {"id INTEGER pk1", "accountsPayableId INTEGER nn ->AccountsPayable",
                   "amount REAL nn", "method TEXT nn", "notes TEXT", "journalEntryId INTEGER",
                   "paidAt DATETIME " + kNow}},
};

// name, table, columns, unique — in creation order.
struct ExpectedIndex {
    std::string name, table, columns;
    // columns is comma-joined in index key order, the same form indexColumns returns, and unique
    // says whether the CREATE statement starts with CREATE UNIQUE INDEX.
    bool unique;
};
// Order matters here too: FreshFileHasEveryIndex compares each position with the order
// sqlite_master recorded.
const std::vector<ExpectedIndex> kIndexes = {
    {"idx_mod_ing", "ModifierIngredient", "modifierId,ingredientId", true},
    {"idx_tx_items_txid", "TransactionItem", "transactionId", false},
    {"idx_tx_items_prodid", "TransactionItem", "productId", false},
    {"idx_tx_payments_txid", "TransactionPayment", "transactionId", false},
    {"idx_tx_created_status", "Transaction", "createdAt,status", false},
    {"idx_tx_status", "Transaction", "status", false},
    {"idx_tx_cashier_shift", "Transaction", "cashierId,shiftId", false},
    {"idx_tx_table_status", "Transaction", "tableNumber,status", false},
    {"idx_prod_recipes_prodid", "ProductRecipe", "productId", false},
    {"idx_prod_recipes_ingid", "ProductRecipe", "ingredientId", false},
    {"idx_prod_mod_prodid", "ProductModifier", "productId", false},
    {"idx_prod_mod_modid", "ProductModifier", "modifierId", false},
    {"idx_journal_details_entry", "JournalDetail", "journalEntryId", false},
    {"idx_journal_details_acc", "JournalDetail", "accountId", false},
    {"idx_journal_entry_date", "JournalEntry", "date", false},
    {"idx_stock_log_ing_tx", "StockLog", "ingredientId,transactionId", false},
    {"idx_opname_created", "StockOpname", "createdAt", false},
    {"idx_opname_item_opname", "StockOpnameItem", "stockOpnameId", false},
    {"idx_cash_drawer_shift", "CashDrawerLog", "shiftId", false},
    {"idx_table_name_status", "RestaurantTable", "name,status", false},
    {"idx_shift_user_status", "Shift", "userId,status", false},
    {"idx_cash_req_shift", "CashRequest", "shiftId,status", false},
    {"idx_saved_bill_created", "SavedBill", "createdAt", false},
    {"idx_acc_mapping_key", "AccountMapping", "key", false},
    {"idx_cash_category_type", "CashCategory", "type,isActive", false},
    {"idx_cash_drawer_cat", "CashDrawerLog", "categoryId", false},
    {"idx_cash_drawer_acc", "CashDrawerLog", "accountId", false},
    {"idx_po_supplier", "PurchaseOrder", "supplierId", false},
    {"idx_po_created", "PurchaseOrder", "createdAt", false},
    {"idx_po_number", "PurchaseOrder", "poNumber", false},
    {"idx_poi_poid", "PurchaseOrderItem", "purchaseOrderId", false},
    {"idx_poi_ingid", "PurchaseOrderItem", "ingredientId", false},
    {"idx_ap_supplier", "AccountsPayable", "supplierId", false},
    {"idx_ap_status", "AccountsPayable", "status", false},
    {"idx_user_pin", "User", "pin", false},
};

std::string quoted(const std::string& table) { return "\"" + table + "\""; }

// One line per column in the notation above, read back from the database.
std::vector<std::string> describe(db::Database& d, const std::string& table) {
    auto c = d.acquire();
    std::map<std::string, std::string> fks;
    // If a prepare fails, fks simply stays empty; the table_info check below is the one that
    // reports a problem.
    if (auto st = c->prepare("PRAGMA foreign_key_list(" + quoted(table) + ")")) {
        (void)st->forEach([&](db::Stmt& r) {
            // In foreign_key_list, column 2 is the referenced table, 3 the local column, 4 the
            // referenced column and 6 the ON DELETE action. The notation only expresses references
            // to id, so any other target fails here.
            fks[r.getText(3)] = "->" + r.getText(2) + (r.getText(6) == "CASCADE" ? "!" : "");
            EXPECT_EQ(r.getText(4), "id") << table << "." << r.getText(3);
        });
    }
    std::set<std::string> unique;
    std::vector<std::string> uniqueIndexes;
    if (auto st = c->prepare("PRAGMA index_list(" + quoted(table) + ")")) {
        (void)st->forEach([&](db::Stmt& r) {
            // Column 3 of index_list is the origin. Only "u" marks an index made by a UNIQUE
            // constraint, so explicit CREATE UNIQUE INDEX indexes ("c") and primary-key ones
            // ("pk") never produce uq.
            if (r.getText(3) == "u") uniqueIndexes.push_back(r.getText(1));
        });
    }
    for (const auto& idx : uniqueIndexes) {
        auto st = c->prepare("PRAGMA index_info(" + quoted(idx) + ")");
        std::vector<std::string> cols;
        if (st) (void)st->forEach([&](db::Stmt& r) { cols.push_back(r.getText(2)); });
        // Only single-column constraints map to uq, because the notation has no way to express a
        // UNIQUE spanning several columns.
        if (cols.size() == 1) unique.insert(cols[0]);
    }
    std::vector<std::string> out;
    auto st = c->prepare("PRAGMA table_info(" + quoted(table) + ")");
    EXPECT_TRUE(st) << table;
    if (!st) return out;
    (void)st->forEach([&](db::Stmt& r) {
        std::string name = r.getText(1);
        // table_info gives the name in column 1, the declared type in 2, the NOT NULL flag in 3,
        // the default text in 4 and the primary-key position in 5; the suffixes follow the
        // notation's order.
        std::string line = name + " " + r.getText(2);
        if (r.getInt(3)) line += " nn";
        if (unique.count(name)) line += " uq";
        // pk is the column's 1-based position in the primary key and 0 for other columns, so
        // ProductRecipe shows pk1 and pk2.
        if (r.getInt(5)) line += " pk" + std::to_string(r.getInt(5));
        if (fks.count(name)) line += " " + fks[name];
        // The default is its SQL text as written, so 'CASHIER' keeps its quotes and
        // CURRENT_TIMESTAMP stays a bare keyword, matching kNow.
        if (!r.isNull(4)) line += " =" + r.getText(4);
        out.push_back(line);
    });
    return out;
}

std::string indexColumns(db::Database& d, const std::string& index) {
    auto c = d.acquire();
    std::string cols;
    auto st = c->prepare("PRAGMA index_info(" + quoted(index) + ")");
    if (st)
        (void)st->forEach([&](db::Stmt& r) { cols += (cols.empty() ? "" : ",") + r.getText(2); });
    return cols;
}

// Every schema object and every table's row count: equal snapshots mean nothing changed.
std::string snapshot(db::Database& d) {
    std::ostringstream out;
    std::vector<std::string> tables;
    {
        auto c = d.acquire();
        // Ordering by name makes the text independent of creation order. The sql column holds each
        // object's full definition, so any added column, index or changed default changes the
        // snapshot.
        auto st = c->prepare("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
        (void)st->forEach([&](db::Stmt& r) {
            out << r.getText(0) << '|' << r.getText(1) << '|' << r.getText(2) << '|'
                << r.getText(3) << '\n';
            if (r.getText(0) == "table") tables.push_back(r.getText(1));
        });
    }
    // The braces have already released the listing's connection when scalar acquires one for each
    // table's row count.
    for (const auto& t : tables)
        out << t << '=' << scalar(d, "SELECT COUNT(*) FROM " + quoted(t)) << '\n';
    return out.str();
}

class SchemaTest : public ::testing::Test {
protected:
    dbtest::TempDir dir;
    std::filesystem::path file = dir.path() / "pos.db";
    // The file starts empty; each test decides whether initDB runs on it fresh or after seeding
    // older tables or rows.
    std::shared_ptr<db::Database> d = dbtest::openDb(file);
    // Tests read ownerEmail, cashierEmail, ownerPin and cashierPin by name. The owner's PIN is
    // 246810 and the cashier's is 1357, which the back-fill checks verify against the stored
    // hashes.
    db::DemoAccounts demo{"owner@example.test", "kasir@example.test", "rahasia-demo",
                          "246810", "1357"};

    // Runs initDB and answers what it logged.
    std::string init() {
        ::testing::internal::CaptureStderr();
        // initDB reports problems on stderr rather than through a return value, so the captured
        // text is how tests see warnings; an empty string means a clean run.
        db::initDB(*d, demo);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(SchemaTest, FreshFileHasEveryTableWithItsColumnsInOrder) {
    // A run on a fresh file must log nothing at all.
    EXPECT_EQ(init(), "");

    std::vector<std::string> created;
    {
        auto c = d->acquire();
        // rowid order in sqlite_master is creation order. sqlite_sequence is created by SQLite
        // itself for AUTOINCREMENT tables, so it is left out of the comparison.
        auto st = c->prepare(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
            "ORDER BY rowid");
        ASSERT_TRUE(st);
        (void)st->forEach([&](db::Stmt& r) { created.push_back(r.getText(0)); });
    }
    std::vector<std::string> expected;
    for (const auto& t : kTables) expected.push_back(t.name);
    EXPECT_EQ(created, expected);

    // Each table's columns must match in name, type, constraints, key position, foreign key and
    // default, and also in order.
    for (const auto& t : kTables) EXPECT_EQ(describe(*d, t.name), t.columns) << t.name;
}

TEST_F(SchemaTest, FreshFileHasEveryIndex) {
    init();
    std::vector<std::string> names;
    {
        auto c = d->acquire();
        // LIKE treats _ as any single character, so the escape makes it a literal underscore and
        // only names that start with idx_ are listed.
        auto st = c->prepare(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx\\_%' "
            "ESCAPE '\\' ORDER BY rowid");
        ASSERT_TRUE(st);
        (void)st->forEach([&](db::Stmt& r) { names.push_back(r.getText(0)); });
    }
    // ASSERT on the count stops the test before the loop could index past the end of names.
    ASSERT_EQ(names.size(), kIndexes.size());
    for (size_t i = 0; i < kIndexes.size(); ++i) {
        const auto& ix = kIndexes[i];
        EXPECT_EQ(names[i], ix.name) << "creation order";
        EXPECT_EQ(text(*d, "SELECT tbl_name FROM sqlite_master WHERE name = ?", ix.name), ix.table);
        EXPECT_EQ(indexColumns(*d, ix.name), ix.columns) << ix.name;
        auto sql = text(*d, "SELECT sql FROM sqlite_master WHERE name = ?", ix.name);
        // Uniqueness is read from the CREATE statement's text, because describe's uq only reflects
        // indexes made by UNIQUE constraints.
        EXPECT_EQ(sql.starts_with("CREATE UNIQUE INDEX"), ix.unique) << sql;
    }
}

TEST_F(SchemaTest, FreshFileGetsTheDefaultSettingsRow) {
    init();
    EXPECT_EQ(scalar(*d, "SELECT COUNT(*) FROM AppSettings"), 1);
    // || joins the fields into one string for a single comparison; ifnull makes the NULL logoUrl
    // visible, and the REAL taxRate prints as 0.0.
    EXPECT_EQ(text(*d,
                   "SELECT id || '|' || cafeName || '|' || language || '|' || "
                   "ifnull(logoUrl, '<null>') || '|' || storeAddress || '|' || storePhone || '|' "
                   "|| allowManualRestock || '|' || showDemoCredentials || '|' || enableTax || "
                   "'|' || taxRate || '|' || allowLanAccess FROM AppSettings"),
              "1|TARVO POS|id|<null>|||1|1|0|0.0|1");
}

TEST_F(SchemaTest, SecondRunChangesNothingAndLogsNothing) {
    init();
    // Adds the demo owner with a NULL PIN, so the second init has a back-fill to do and the
    // snapshot is taken after it.
    exec(*d,
         "INSERT INTO User (name, email, password, role, pin) "
         "VALUES ('Owner', 'owner@example.test', 'x', 'OWNER', NULL);");
    init();  // back-fills the owner's PIN
    const std::string before = snapshot(*d);
    const std::string pin = text(*d, "SELECT pin FROM User");

    // The third run over the same state must log nothing and leave the schema text and row counts
    // unchanged.
    EXPECT_EQ(init(), "");
    EXPECT_EQ(snapshot(*d), before);
    // bcrypt salts each hash, so a re-hash would store different text even for the same PIN, and
    // comparing the text detects it.
    EXPECT_EQ(text(*d, "SELECT pin FROM User"), pin) << "a PIN once given is not re-hashed";
}

TEST_F(SchemaTest, BrokenBatchIsReportedAndStartUpGoesOn) {
    // An index that takes a table's name makes that CREATE TABLE fail even with IF NOT EXISTS.
    exec(*d, "CREATE TABLE Blocker (a); CREATE INDEX Supplier ON Blocker(a);");
    std::string log = init();
    EXPECT_NE(log.find("Warning: Schema initialization: there is already an index named Supplier"),
              std::string::npos)
        << log;
    // Exactly one warning line: the table batch stops at its first failure and is reported once,
    // not once for each statement it skipped.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // Tables before the failing statement stay; later ones were never made.
    EXPECT_EQ(scalar(*d, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Ingredient'"), 1);
    EXPECT_EQ(scalar(*d, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ProductRecipe'"), 0);
    // The later steps still ran where they could.
    EXPECT_EQ(scalar(*d, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_user_pin'"), 1);
}

// A file from an older release: tables without the columns added later, holding rows.
constexpr const char* kOlderSchema = R"SQL(
CREATE TABLE User (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
  email TEXT UNIQUE NOT NULL, password TEXT NOT NULL, role TEXT DEFAULT 'CASHIER',
  isActive BOOLEAN DEFAULT 1, createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
  updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE ChartOfAccount (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE NOT NULL,
  name TEXT NOT NULL, type TEXT NOT NULL, subType TEXT, parentId INTEGER,
  isSystemAccount BOOLEAN DEFAULT 0, createdAt DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE "Transaction" (id INTEGER PRIMARY KEY AUTOINCREMENT, invoiceNo TEXT UNIQUE NOT NULL,
  cashierId INTEGER, customerId INTEGER, customerName TEXT, tableNumber TEXT,
  subtotal REAL NOT NULL, tax REAL NOT NULL, discount REAL DEFAULT 0, total REAL NOT NULL,
  paymentMethod TEXT NOT NULL, amountPaid REAL NOT NULL, "change" REAL DEFAULT 0,
  status TEXT DEFAULT 'PAID', notes TEXT, shiftId INTEGER,
  createdAt DATETIME DEFAULT CURRENT_TIMESTAMP, paidAt DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE AppSettings (id INTEGER PRIMARY KEY DEFAULT 1, cafeName TEXT DEFAULT 'TARVO POS',
  language TEXT DEFAULT 'id', logoUrl TEXT, storeAddress TEXT DEFAULT '',
  storePhone TEXT DEFAULT '', allowManualRestock BOOLEAN DEFAULT 1,
  updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE Modifier (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
  groupId INTEGER NOT NULL, priceAdd REAL DEFAULT 0, createdAt DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE CashDrawerLog (id INTEGER PRIMARY KEY AUTOINCREMENT, shiftId INTEGER NOT NULL,
  userId INTEGER NOT NULL, type TEXT NOT NULL, amount REAL NOT NULL, notes TEXT,
  createdAt DATETIME DEFAULT CURRENT_TIMESTAMP);

INSERT INTO User (name, email, password, role) VALUES ('Owner', 'owner@example.test', 'h', 'OWNER');
INSERT INTO ChartOfAccount (code, name, type) VALUES ('1-1001', 'Kas', 'ASSET');
INSERT INTO "Transaction" (invoiceNo, subtotal, tax, total, paymentMethod, amountPaid, "change")
  VALUES ('INV-20240101-0001', 10000, 0, 10000, 'CASH', 20000, 10000);
INSERT INTO AppSettings (id, cafeName, language, storeAddress, allowManualRestock)
  VALUES (1, 'Kopi Senja', 'en', 'Jl. Melati 5', 0);
INSERT INTO Modifier (name, groupId) VALUES ('Large', 1);
INSERT INTO CashDrawerLog (shiftId, userId, type, amount) VALUES (1, 1, 'PAY_IN', 5000);
)SQL";

TEST_F(SchemaTest, OlderFileGainsColumnsAndKeepsItsRows) {
    // Older tables and rows are in place before initDB runs, and it must add the missing columns
    // and tables without logging anything.
    exec(*d, kOlderSchema);
    EXPECT_EQ(init(), "");

    struct Case {
        std::string sql, want;
    };
    // Existing rows read the new columns' defaults: source POS, a NULL queueNumber, balance 0,
    // isActive 1 and sortOrder 0. The REAL change column turned 10000 into 10000.0. The table
    // count shows the tables missing from the older file were created as well.
    const std::vector<Case> cases = {
        {"SELECT source || '|' || ifnull(queueNumber, '<null>') || '|' || \"change\" "
         "FROM \"Transaction\"",
         "POS|<null>|10000.0"},
        {"SELECT (balance = 0) || '|' || isActive || '|' || ifnull(description, '<null>') || '|' || "
         "sortOrder FROM ChartOfAccount",
         "1|1|<null>|0"},
        // The stored settings survive; only the new columns read their defaults.
        {"SELECT cafeName || '|' || language || '|' || storeAddress || '|' || allowManualRestock "
         "|| '|' || showDemoCredentials || '|' || enableTax || '|' || taxRate || '|' || "
         "allowLanAccess FROM AppSettings",
         "Kopi Senja|en|Jl. Melati 5|0|1|0|0.0|1"},
        {"SELECT COUNT(*) FROM AppSettings", "1"},
        {"SELECT isActive FROM Modifier", "1"},
        {"SELECT ifnull(categoryId, '<null>') || '|' || ifnull(accountId, '<null>') "
         "FROM CashDrawerLog",
         "<null>|<null>"},
        {"SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'",
         std::to_string(kTables.size())},
        {"SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_user_pin'", "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(*d, c.sql), c.want) << c.sql;

    // Where the added columns come last in a fresh file too, an upgraded table ends up
    // with the same columns in the same order (the older tables here declare no
    // foreign keys, so those are left out of the comparison).
    auto withoutForeignKeys = [](std::vector<std::string> cols) {
        // Cutting at " ->" drops the foreign-key mark and anything after it, and leaves lines
        // without one unchanged. No compared column has a default after its reference, so nothing
        // else is lost.
        for (auto& c : cols) c = c.substr(0, c.find(" ->"));
        return cols;
    };
    for (const auto& t : kTables) {
        // User, AppSettings and Modifier are skipped because their added columns sit in the middle
        // of the expected order in kTables, while an upgrade can only append.
        if (t.name != "ChartOfAccount" && t.name != "Transaction" && t.name != "CashDrawerLog")
            continue;
        EXPECT_EQ(withoutForeignKeys(describe(*d, t.name)), withoutForeignKeys(t.columns))
            << t.name;
    }

    // The demo owner of the older file had no PIN column at all and now has its PIN.
    auto hash = text(*d, "SELECT pin FROM User WHERE email = 'owner@example.test'");
    // The salted hash cannot be predicted, so bcryptVerify checks the owner's configured PIN
    // against what was stored.
    EXPECT_TRUE(crypto::bcryptVerify(demo.ownerPin, hash)) << hash;
}

TEST_F(SchemaTest, DemoPinBackfillOnlyFillsMissingPinsOfDemoAddresses) {
    init();
    // The owner's empty PIN counts as missing and gets filled. Kasir's NULL is left because its
    // address is blanked below, and Manager's because its address is not a demo one.
    exec(*d, R"SQL(
        INSERT INTO User (name, email, password, role, pin) VALUES
          ('Owner',   'owner@example.test', 'h', 'OWNER',   ''),
          ('Kasir',   'kasir@example.test', 'h', 'CASHIER', NULL),
          ('Manager', 'mgr@example.test',   'h', 'MANAGER', NULL),
          ('Blank',   '',                   'h', 'CASHIER', NULL);
    )SQL");
    demo.ownerEmail = "owner@example.test";
    demo.cashierEmail = "";  // a missing address matches nobody, not the blank e-mail
    EXPECT_EQ(init(), "");
    EXPECT_TRUE(crypto::bcryptVerify("246810",
                                     text(*d, "SELECT pin FROM User WHERE name = 'Owner'")));
    EXPECT_EQ(text(*d, "SELECT pin FROM User WHERE name = 'Kasir'"), "<null>");
    EXPECT_EQ(text(*d, "SELECT pin FROM User WHERE name = 'Manager'"), "<null>");
    // Blank's empty e-mail is not matched by the empty cashier address.
    EXPECT_EQ(text(*d, "SELECT pin FROM User WHERE name = 'Blank'"), "<null>");

    // With the address known again the cashier is filled; an existing PIN is kept, and a
    // missing PIN setting changes nothing.
    exec(*d, "UPDATE User SET pin = 'kept' WHERE name = 'Owner';");
    demo.cashierEmail = "kasir@example.test";
    init();
    // kept is not a bcrypt hash, yet it stays: any non-empty PIN counts as present.
    EXPECT_EQ(text(*d, "SELECT pin FROM User WHERE name = 'Owner'"), "kept");
    auto cashier = text(*d, "SELECT pin FROM User WHERE name = 'Kasir'");
    EXPECT_TRUE(crypto::isBcryptHash(cashier));
    EXPECT_TRUE(crypto::bcryptVerify("1357", cashier));
    // The cashier gets its own PIN, not the owner's.
    EXPECT_FALSE(crypto::bcryptVerify("246810", cashier));

    exec(*d, "UPDATE User SET pin = '' WHERE name = 'Kasir';");
    demo.cashierPin = "";
    init();
    // With cashierPin empty the back-fill skips the cashier, so the empty stored PIN stays as it
    // is instead of being filled with a hash.
    EXPECT_EQ(text(*d, "SELECT pin FROM User WHERE name = 'Kasir'"), "");
}

}  // namespace
