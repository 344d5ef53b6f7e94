/*
 * Holds the SQL that builds and upgrades the database: one script of CREATE TABLE IF NOT EXISTS
 * statements, and three ordered lists of single statements handed out as spans. The script only
 * creates tables that are absent, so an existing table keeps its old columns. The column and
 * settings lists then add columns one ALTER at a time, and the index list creates indexes. The
 * caller runs the script, then every column migration, then every index, and last the settings
 * migrations, ignoring the result of each single statement. Transaction and change are quoted in
 * the SQL because both are SQL keywords.
 */
#include "db/schema_sql.hpp"

#include <array>

namespace db::schema_sql {

// Foreign keys are declared for documentation; enforcement stays off, so ON DELETE
// CASCADE never fires and deletes of children are done by the code that needs them.
const std::string_view kTables = R"SQL(
CREATE TABLE IF NOT EXISTS User (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    email TEXT UNIQUE NOT NULL,
    password TEXT NOT NULL,
    role TEXT DEFAULT 'CASHIER',
    pin TEXT,
    isActive BOOLEAN DEFAULT 1,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS Category (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT UNIQUE NOT NULL,
    icon TEXT,
    sortOrder INTEGER DEFAULT 0,
    isActive BOOLEAN DEFAULT 1,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS Product (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    categoryId INTEGER NOT NULL REFERENCES Category(id),
    basePrice REAL NOT NULL,
    imageUrl TEXT,
    isActive BOOLEAN DEFAULT 1,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS Ingredient (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT UNIQUE NOT NULL,
    unit TEXT NOT NULL,
    currentStock REAL DEFAULT 0,
    minStock REAL DEFAULT 0,
    costPerUnit REAL DEFAULT 0,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS Supplier (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT UNIQUE NOT NULL,
    contactName TEXT,
    phone TEXT,
    address TEXT,
    isActive BOOLEAN DEFAULT 1,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS ProductRecipe (
    productId INTEGER NOT NULL REFERENCES Product(id),
    ingredientId INTEGER NOT NULL REFERENCES Ingredient(id),
    quantity REAL NOT NULL,
    PRIMARY KEY (productId, ingredientId)
);

CREATE TABLE IF NOT EXISTS ModifierGroup (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    isMultiple BOOLEAN DEFAULT 0,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS Modifier (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    groupId INTEGER NOT NULL REFERENCES ModifierGroup(id),
    priceAdd REAL DEFAULT 0,
    isActive BOOLEAN DEFAULT 1,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS ModifierIngredient (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    modifierId INTEGER NOT NULL REFERENCES Modifier(id) ON DELETE CASCADE,
    ingredientId INTEGER NOT NULL REFERENCES Ingredient(id),
    quantity REAL NOT NULL
);

CREATE TABLE IF NOT EXISTS ProductModifier (
    productId INTEGER NOT NULL REFERENCES Product(id),
    modifierId INTEGER NOT NULL REFERENCES Modifier(id),
    PRIMARY KEY (productId, modifierId)
);

CREATE TABLE IF NOT EXISTS ChartOfAccount (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    code TEXT UNIQUE NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    subType TEXT,
    parentId INTEGER REFERENCES ChartOfAccount(id),
    isSystemAccount BOOLEAN DEFAULT 0,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS sessions (
    id TEXT PRIMARY KEY,
    userId INTEGER NOT NULL REFERENCES User(id),
    expiresAt DATETIME NOT NULL,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS AppSettings (
    id INTEGER PRIMARY KEY DEFAULT 1,
    cafeName TEXT DEFAULT 'TARVO POS',
    language TEXT DEFAULT 'id',
    logoUrl TEXT,
    storeAddress TEXT DEFAULT '',
    storePhone TEXT DEFAULT '',
    allowManualRestock BOOLEAN DEFAULT 1,
    showDemoCredentials BOOLEAN DEFAULT 1,
    enableTax BOOLEAN DEFAULT 0,
    taxRate REAL DEFAULT 0.0,
    allowLanAccess BOOLEAN DEFAULT 1,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS PaymentSettings (
    id INTEGER PRIMARY KEY DEFAULT 1,
    qrisMode TEXT DEFAULT 'AUTOMATIC',
    manualQrisImageUrl TEXT,
    gatewayApiKey TEXT,
    gatewayMerchantId TEXT,
    isActiveTransfer BOOLEAN DEFAULT 1,
    bankAccountInfo TEXT,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS PaymentMethod (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    provider TEXT,
    accountNumber TEXT,
    holderName TEXT,
    isActive BOOLEAN DEFAULT 1,
    isSystem BOOLEAN DEFAULT 0,
    coaId INTEGER REFERENCES ChartOfAccount(id),
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS DisplaySettings (
    id INTEGER PRIMARY KEY DEFAULT 1,
    videoUrl TEXT,
    isVideoEnabled BOOLEAN DEFAULT 1,
    isMuted BOOLEAN DEFAULT 1,
    volume INTEGER DEFAULT 50,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS RestaurantTable (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    capacity INTEGER DEFAULT 4,
    status TEXT DEFAULT 'AVAILABLE',
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS Shift (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userId INTEGER NOT NULL REFERENCES User(id),
    shiftType TEXT DEFAULT 'REGULAR',
    startCash REAL DEFAULT 0,
    expectedCash REAL DEFAULT 0,
    endCash REAL,
    difference REAL DEFAULT 0,
    status TEXT DEFAULT 'OPEN',
    approvedBy INTEGER REFERENCES User(id),
    approvedAt DATETIME,
    startedAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    endedAt DATETIME,
    closeType TEXT,
    handedOverToUserId INTEGER,
    handoverAmount REAL,
    bankDepositAmount REAL DEFAULT 0,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS CashDrawerLog (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    shiftId INTEGER NOT NULL REFERENCES Shift(id),
    userId INTEGER NOT NULL REFERENCES User(id),
    type TEXT NOT NULL,
    amount REAL NOT NULL,
    notes TEXT,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS Customer (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    phone TEXT UNIQUE,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS "Transaction" (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoiceNo TEXT UNIQUE NOT NULL,
    cashierId INTEGER REFERENCES User(id),
    customerId INTEGER,
    customerName TEXT,
    tableNumber TEXT,
    subtotal REAL NOT NULL,
    tax REAL NOT NULL,
    discount REAL DEFAULT 0,
    total REAL NOT NULL,
    paymentMethod TEXT NOT NULL,
    amountPaid REAL NOT NULL,
    "change" REAL DEFAULT 0,
    status TEXT DEFAULT 'PAID',
    notes TEXT,
    shiftId INTEGER REFERENCES Shift(id),
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    paidAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS TransactionItem (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    transactionId INTEGER NOT NULL REFERENCES "Transaction"(id),
    productId INTEGER NOT NULL,
    quantity INTEGER NOT NULL,
    unitPrice REAL NOT NULL,
    modifiers TEXT,
    notes TEXT,
    subtotal REAL NOT NULL,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS TransactionPayment (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    transactionId INTEGER NOT NULL REFERENCES "Transaction"(id),
    paymentMethodId INTEGER,
    method TEXT NOT NULL,
    amount REAL NOT NULL,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS JournalEntry (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    refNumber TEXT UNIQUE NOT NULL,
    sourceType TEXT DEFAULT 'MANUAL',
    sourceId INTEGER,
    description TEXT NOT NULL,
    date DATETIME NOT NULL,
    postedAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    postedBy INTEGER NOT NULL DEFAULT 1,
    isLocked BOOLEAN DEFAULT 0
);

CREATE TABLE IF NOT EXISTS JournalDetail (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    journalEntryId INTEGER NOT NULL REFERENCES JournalEntry(id),
    accountId INTEGER NOT NULL REFERENCES ChartOfAccount(id),
    debit REAL DEFAULT 0,
    credit REAL DEFAULT 0,
    description TEXT
);

CREATE TABLE IF NOT EXISTS KioskSettings (
    id INTEGER PRIMARY KEY DEFAULT 1,
    isActive BOOLEAN DEFAULT 1,
    paymentMode TEXT DEFAULT 'BOTH',
    orderMode TEXT DEFAULT 'BOTH',
    qrisImageUrl TEXT,
    qrisTimeout INTEGER DEFAULT 300,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS StockLog (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ingredientId INTEGER NOT NULL REFERENCES Ingredient(id),
    transactionId INTEGER REFERENCES "Transaction"(id),
    type TEXT NOT NULL,
    quantity REAL NOT NULL,
    notes TEXT,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS StockOpname (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    opnameNumber TEXT UNIQUE NOT NULL,
    status TEXT NOT NULL DEFAULT 'DRAFT',
    conductedBy INTEGER NOT NULL REFERENCES User(id),
    notes TEXT,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    completedAt DATETIME
);

CREATE TABLE IF NOT EXISTS StockOpnameItem (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    stockOpnameId INTEGER NOT NULL REFERENCES StockOpname(id) ON DELETE CASCADE,
    ingredientId INTEGER NOT NULL REFERENCES Ingredient(id),
    systemStock REAL NOT NULL,
    actualStock REAL,
    difference REAL,
    notes TEXT
);

CREATE TABLE IF NOT EXISTS SavedBill (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    items TEXT NOT NULL,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS CashRequest (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    shiftId INTEGER NOT NULL REFERENCES Shift(id),
    amount REAL NOT NULL,
    status TEXT DEFAULT 'PENDING',
    notes TEXT,
    requestedAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    approvedAt DATETIME,
    approvedBy INTEGER REFERENCES User(id)
);

CREATE TABLE IF NOT EXISTS AccountMapping (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key TEXT UNIQUE NOT NULL,
    accountId INTEGER NOT NULL REFERENCES ChartOfAccount(id),
    description TEXT,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS CashCategory (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    code TEXT UNIQUE NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    accountId INTEGER NOT NULL REFERENCES ChartOfAccount(id),
    contraAccountId INTEGER REFERENCES ChartOfAccount(id),
    isActive BOOLEAN DEFAULT 1,
    sortOrder INTEGER DEFAULT 0,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS PurchaseOrder (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    poNumber TEXT UNIQUE NOT NULL,
    supplierId INTEGER NOT NULL REFERENCES Supplier(id),
    status TEXT NOT NULL DEFAULT 'PENDING',
    totalAmount REAL NOT NULL DEFAULT 0,
    notes TEXT,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS PurchaseOrderItem (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    purchaseOrderId INTEGER NOT NULL REFERENCES PurchaseOrder(id) ON DELETE CASCADE,
    ingredientId INTEGER NOT NULL REFERENCES Ingredient(id),
    quantity REAL NOT NULL,
    unitPrice REAL NOT NULL,
    subtotal REAL NOT NULL
);

CREATE TABLE IF NOT EXISTS AccountsPayable (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    purchaseOrderId INTEGER UNIQUE NOT NULL REFERENCES PurchaseOrder(id),
    supplierId INTEGER NOT NULL REFERENCES Supplier(id),
    totalAmount REAL NOT NULL DEFAULT 0,
    paidAmount REAL NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'UNPAID',
    dueDate DATETIME,
    notes TEXT,
    createdAt DATETIME DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS APPayment (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    accountsPayableId INTEGER NOT NULL REFERENCES AccountsPayable(id),
    amount REAL NOT NULL,
    method TEXT NOT NULL,
    notes TEXT,
    journalEntryId INTEGER,
    paidAt DATETIME DEFAULT CURRENT_TIMESTAMP
);
)SQL";

namespace {

// Columns that some files lack, added one ALTER per column because SQLite's ADD COLUMN takes a
// single column. Only User.pin and Modifier.isActive also appear in the CREATE TABLE text. The
// other nine exist only through this list, even in a fresh file: ChartOfAccount balance, isActive,
// description and sortOrder; Transaction source and queueNumber; CashDrawerLog categoryId and
// accountId; and Shift depositAccountId. Removing an entry therefore drops that column everywhere.
// Rows already present read the declared DEFAULT, so every older Transaction reads source 'POS'.
constexpr auto kColumnMigrations = std::to_array<std::string_view>({
    "ALTER TABLE User ADD COLUMN pin TEXT",
    "ALTER TABLE ChartOfAccount ADD COLUMN balance REAL DEFAULT 0",
    "ALTER TABLE ChartOfAccount ADD COLUMN isActive BOOLEAN DEFAULT 1",
    "ALTER TABLE ChartOfAccount ADD COLUMN description TEXT",
    "ALTER TABLE ChartOfAccount ADD COLUMN sortOrder INTEGER DEFAULT 0",
    "ALTER TABLE \"Transaction\" ADD COLUMN source TEXT DEFAULT 'POS'",
    "ALTER TABLE \"Transaction\" ADD COLUMN queueNumber TEXT",
    "ALTER TABLE CashDrawerLog ADD COLUMN categoryId INTEGER",
    "ALTER TABLE CashDrawerLog ADD COLUMN accountId INTEGER",
    "ALTER TABLE Shift ADD COLUMN depositAccountId INTEGER",
    "ALTER TABLE Modifier ADD COLUMN isActive BOOLEAN DEFAULT 1",
});

// Each statement uses IF NOT EXISTS, so running the list again changes nothing; an index that
// already has the same name is kept even if its columns differ. The list must follow the column
// migrations for more than the User.pin entry. idx_cash_drawer_cat and idx_cash_drawer_acc index
// CashDrawerLog.categoryId and accountId, which exist only once those migrations have run.
// idx_mod_ing is UNIQUE: on a file whose ModifierIngredient already holds two rows with the same
// modifierId and ingredientId, the statement fails and the index is not made. Once the index
// exists, inserting such a pair fails.
constexpr auto kIndexes = std::to_array<std::string_view>({
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_mod_ing ON ModifierIngredient(modifierId, ingredientId)",
    "CREATE INDEX IF NOT EXISTS idx_tx_items_txid ON TransactionItem(transactionId)",
    "CREATE INDEX IF NOT EXISTS idx_tx_items_prodid ON TransactionItem(productId)",
    "CREATE INDEX IF NOT EXISTS idx_tx_payments_txid ON TransactionPayment(transactionId)",
    "CREATE INDEX IF NOT EXISTS idx_tx_created_status ON \"Transaction\"(createdAt, status)",
    "CREATE INDEX IF NOT EXISTS idx_tx_status ON \"Transaction\"(status)",
    "CREATE INDEX IF NOT EXISTS idx_tx_cashier_shift ON \"Transaction\"(cashierId, shiftId)",
    "CREATE INDEX IF NOT EXISTS idx_tx_table_status ON \"Transaction\"(tableNumber, status)",
    "CREATE INDEX IF NOT EXISTS idx_prod_recipes_prodid ON ProductRecipe(productId)",
    "CREATE INDEX IF NOT EXISTS idx_prod_recipes_ingid ON ProductRecipe(ingredientId)",
    "CREATE INDEX IF NOT EXISTS idx_prod_mod_prodid ON ProductModifier(productId)",
    "CREATE INDEX IF NOT EXISTS idx_prod_mod_modid ON ProductModifier(modifierId)",
    "CREATE INDEX IF NOT EXISTS idx_journal_details_entry ON JournalDetail(journalEntryId)",
    "CREATE INDEX IF NOT EXISTS idx_journal_details_acc ON JournalDetail(accountId)",
    "CREATE INDEX IF NOT EXISTS idx_journal_entry_date ON JournalEntry(date)",
    "CREATE INDEX IF NOT EXISTS idx_stock_log_ing_tx ON StockLog(ingredientId, transactionId)",
    "CREATE INDEX IF NOT EXISTS idx_opname_created ON StockOpname(createdAt)",
    "CREATE INDEX IF NOT EXISTS idx_opname_item_opname ON StockOpnameItem(stockOpnameId)",
    "CREATE INDEX IF NOT EXISTS idx_cash_drawer_shift ON CashDrawerLog(shiftId)",
    "CREATE INDEX IF NOT EXISTS idx_table_name_status ON RestaurantTable(name, status)",
    "CREATE INDEX IF NOT EXISTS idx_shift_user_status ON Shift(userId, status)",
    "CREATE INDEX IF NOT EXISTS idx_cash_req_shift ON CashRequest(shiftId, status)",
    "CREATE INDEX IF NOT EXISTS idx_saved_bill_created ON SavedBill(createdAt)",
    "CREATE INDEX IF NOT EXISTS idx_acc_mapping_key ON AccountMapping(key)",
    "CREATE INDEX IF NOT EXISTS idx_cash_category_type ON CashCategory(type, isActive)",
    "CREATE INDEX IF NOT EXISTS idx_cash_drawer_cat ON CashDrawerLog(categoryId)",
    "CREATE INDEX IF NOT EXISTS idx_cash_drawer_acc ON CashDrawerLog(accountId)",
    "CREATE INDEX IF NOT EXISTS idx_po_supplier ON PurchaseOrder(supplierId)",
    "CREATE INDEX IF NOT EXISTS idx_po_created ON PurchaseOrder(createdAt)",
    "CREATE INDEX IF NOT EXISTS idx_po_number ON PurchaseOrder(poNumber)",
    "CREATE INDEX IF NOT EXISTS idx_poi_poid ON PurchaseOrderItem(purchaseOrderId)",
    "CREATE INDEX IF NOT EXISTS idx_poi_ingid ON PurchaseOrderItem(ingredientId)",
    "CREATE INDEX IF NOT EXISTS idx_ap_supplier ON AccountsPayable(supplierId)",
    "CREATE INDEX IF NOT EXISTS idx_ap_status ON AccountsPayable(status)",
    // Runs after the column migrations so that older files already have User.pin.
    "CREATE INDEX IF NOT EXISTS idx_user_pin ON User(pin)",
});

// Settings columns that older AppSettings tables lack. All four also appear in the CREATE TABLE
// text, so on a fresh file every entry fails as a duplicate column and changes nothing. This list
// has to run before the caller inserts the first settings row, because that insert names
// showDemoCredentials, enableTax and taxRate and would fail on an older table without them.
// allowLanAccess is not named by the insert, so it takes its DEFAULT 1.
constexpr auto kAppSettingsMigrations = std::to_array<std::string_view>({
    "ALTER TABLE AppSettings ADD COLUMN showDemoCredentials BOOLEAN DEFAULT 1",
    "ALTER TABLE AppSettings ADD COLUMN enableTax BOOLEAN DEFAULT 0",
    "ALTER TABLE AppSettings ADD COLUMN taxRate REAL DEFAULT 0.0",
    "ALTER TABLE AppSettings ADD COLUMN allowLanAccess BOOLEAN DEFAULT 1",
});

}  // namespace

// Each getter returns a span over a namespace-scope constexpr array. The views stay valid for the
// whole run and point at string literals, and the caller receives the statements in array order.
std::span<const std::string_view> columnMigrations() { return kColumnMigrations; }
// The caller creates the indexes in this order, after columnMigrations has run.
std::span<const std::string_view> indexes() { return kIndexes; }
// These run after the demo PIN backfill and before the settings row is counted and inserted.
std::span<const std::string_view> appSettingsMigrations() { return kAppSettingsMigrations; }

}  // namespace db::schema_sql
