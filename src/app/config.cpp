/*
 * Reads the server's configuration from environment variables, optionally filled first from a
 * .env-style file. loadEnvFile parses KEY=VALUE lines, skipping blank lines, comment lines and
 * lines without '='. It accepts an "export " prefix, unquotes each value and never overrides an
 * existing variable, so it must run before configFromEnv to have any effect. configFromEnv then
 * fills Config with defaults, treating empty variables as unset.
 */
#include "app/config.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "util/strings.hpp"

namespace app {
namespace {

std::string env(const char* name, const std::string& fallback = {}) {
    const char* v = std::getenv(name);
    // An empty value counts as unset, so PORT= gives "3001".
    return v && *v ? std::string(v) : fallback;
}

// Removes matching quotes and, for double quotes, resolves \n and \" escapes.
std::string unquote(std::string_view v) {
    // Only a matching pair of ", ' or ` quotes is removed. A one-character value such as a lone "
    // is left to the unquoted path.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'' || v.front() == '`') &&
        v.back() == v.front()) {
        char q = v.front();
        v = v.substr(1, v.size() - 2);
        if (q != '"') return std::string(v);
        std::string out;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '\\' && i + 1 < v.size()) {
                char n = v[++i];
                // \n, \r and \t become control characters, and any other escaped character stands
                // for itself. For example, \" becomes ", \q becomes q, and a trailing lone
                // backslash is kept literally.
                out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
            } else {
                out += v[i];
            }
        }
        return out;
    }
    // An unquoted value ends at an inline comment.
    if (auto hash = v.find(" #"); hash != std::string_view::npos) v = v.substr(0, hash);
    return str::trim(v);
}

}  // namespace

void loadEnvFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = str::trimView(line);
        if (l.empty() || l.front() == '#') continue;
        if (l.starts_with("export ")) l = str::trimView(l.substr(7));
        auto eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        std::string name = str::trim(l.substr(0, eq));
        if (name.empty()) continue;
        std::string value = unquote(str::trimView(l.substr(eq + 1)));
        // The final 0 argument keeps an already-set variable, even an empty one, untouched.
        setenv(name.c_str(), value.c_str(), 0);  // never overrides what is set
    }
}

std::string resolveDatabasePath(const std::string& databaseUrl) {
    std::string path = databaseUrl.empty() ? "file:./dev.db" : databaseUrl;
    // A bare "file:" is kept as is. "file:/data/pos.db" becomes "/data/pos.db", and other values
    // pass unchanged.
    if (path.size() > 5 && path.starts_with("file:")) path = path.substr(5);
    if (path == "./dev.db" || path == "dev.db") {
        std::error_code ec;
        // symlink_status makes a dangling symlink at ../dev.db count as present. The error code
        // prevents exceptions, and an error reads as absent.
        if (std::filesystem::exists(std::filesystem::symlink_status("../dev.db", ec)))
            path = "../dev.db";
    }
    return path;
}

Config configFromEnv() {
    Config c;
    c.databasePath = resolveDatabasePath(env("DATABASE_URL"));
    c.port = env("PORT", "3001");
    c.bindHost = env("BIND_HOST", "0.0.0.0");
    c.webPort = env("WEB_PORT", "3000");
    c.realtimeDisplayToken = env("REALTIME_DISPLAY_TOKEN");
    c.appDomain = env("APP_DOMAIN");
    c.appDataDir = env("APP_DATA_DIR");
    // Only the known levels reach the PRAGMA text; anything else keeps FULL.
    std::string sync = str::toUpper(str::trim(env("SQLITE_SYNCHRONOUS", "FULL")));
    // For example, " normal " becomes NORMAL and is accepted, while "fast" keeps the default.
    if (sync == "OFF" || sync == "NORMAL" || sync == "FULL" || sync == "EXTRA")
        c.sqliteSynchronous = sync;
    c.demo.ownerEmail = env("DEMO_OWNER_EMAIL");
    c.demo.cashierEmail = env("DEMO_CASHIER_EMAIL");
    c.demo.password = env("DEMO_PASSWORD");
    c.demo.ownerPin = env("DEMO_OWNER_PIN");
    c.demo.cashierPin = env("DEMO_CASHIER_PIN");
    return c;
}

}  // namespace app
