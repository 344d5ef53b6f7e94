#pragma once
// Configuration read from the environment (filled from .env files first).
#include <optional>
#include <string>

#include "db/seed.hpp"

namespace app {


struct Config {
    std::string databasePath = "./dev.db";
    std::string port = "3001";
    std::string bindHost = "0.0.0.0";
    std::string webPort = "3000";
    std::string realtimeDisplayToken;
    std::string appDomain;
    std::string appDataDir;
    std::string sqliteSynchronous = "FULL";
    db::DemoAccounts demo;  // empty members are missing settings
};

// Loads NAME=value lines of a .env file into the environment without replacing
// variables that are already set. A missing or unreadable file is skipped.
void loadEnvFile(const std::string& path);

// The database path from DATABASE_URL: a leading "file:" is dropped when more text
// follows, and the default name prefers an existing "../dev.db".
std::string resolveDatabasePath(const std::string& databaseUrl);

// Reads every setting from the process environment.
Config configFromEnv();

}  // namespace app
