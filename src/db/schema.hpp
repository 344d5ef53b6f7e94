#pragma once
#include "db/seed.hpp"
#include "db/sqlite.hpp"

namespace db {

// Creates the tables of a fresh file and upgrades an older one in place: missing
// tables are created, migrated columns added, indexes made, the demo accounts given
// their PINs and the application-settings row ensured. Safe to run at every start.
void initDB(Database& db, const DemoAccounts& demo);

}  // namespace db
