#pragma once
#include <string>

#include "db/sqlite.hpp"

namespace db {

// Credentials of the two demo accounts seeded into an empty database. A value left
// empty is a missing setting.
struct DemoAccounts {
    std::string ownerEmail, cashierEmail, password, ownerPin, cashierPin;
};

// Seeds users, the demo menu and the minimal chart of accounts when the User table is
// empty. Missing demo settings are generated then, written to initial-credentials.txt
// (mode 0600) beside the database file, and filled into `demo`.
void seedDB(Database& db, DemoAccounts& demo, const std::string& databasePath);

// PIN back-fill, restaurant tables, payment methods, kiosk row, then
// seedAccountMappingsAndCategories. Runs at every start; guarded by counts.
void seedOperationalData(Database& db, const DemoAccounts& demo);

void seedAccountMappingsAndCategories(Database& db);

}  // namespace db
