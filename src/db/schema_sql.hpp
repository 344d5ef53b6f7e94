#pragma once
// The statements that make up the schema, kept apart from the routine that applies them.
#include <span>
#include <string_view>

namespace db::schema_sql {

// CREATE TABLE IF NOT EXISTS for every table, as one script. Columns that older files
// lack are not in it; they come from the column migrations below, so that a fresh file
// and an upgraded one end with the same column order.
extern const std::string_view kTables;

// ALTER TABLE ... ADD COLUMN statements, each run on its own; on a file that already
// has the column they fail with a duplicate-column error, which is expected.
std::span<const std::string_view> columnMigrations();

// CREATE [UNIQUE] INDEX IF NOT EXISTS statements, in creation order (idx_user_pin last).
std::span<const std::string_view> indexes();

// Columns that the settings row gained after its table first shipped.
std::span<const std::string_view> appSettingsMigrations();

}  // namespace db::schema_sql
