/*
 * Tests the app's configuration helpers: database path resolution, .env loading and the SQLite
 * synchronous level read from the environment. A fixture moves each test into a fresh work
 * directory under a temp root named per process and per test, so a dev.db placed in the root sits
 * in the parent of the current directory. Teardown restores the old directory, deletes the root
 * and unsets the POS_T_ variables.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/config.hpp"

namespace {

namespace fs = std::filesystem;

// Runs in a scratch working directory so the ../dev.db rule can be exercised.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        root_ = fs::temp_directory_path() / ("pos-config-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "work");
        fs::current_path(root_ / "work");
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(root_);
        for (const char* v : {"POS_T_A", "POS_T_B", "POS_T_C", "POS_T_D", "POS_T_E"}) unsetenv(v);
    }
    fs::path old_, root_;
};

TEST_F(ConfigTest, DatabaseUrlRules) {
    EXPECT_EQ(app::resolveDatabasePath(""), "./dev.db");
    EXPECT_EQ(app::resolveDatabasePath("file:/var/pos/shop.db"), "/var/pos/shop.db");
    EXPECT_EQ(app::resolveDatabasePath("file:"), "file:");  // five characters: kept as is
    EXPECT_EQ(app::resolveDatabasePath("shop.db"), "shop.db");
    // Once ../dev.db exists, the empty default and the dev.db spellings below resolve to it, while
    // other names stay unchanged.
    std::ofstream(root_ / "dev.db") << "";
    EXPECT_EQ(app::resolveDatabasePath(""), "../dev.db");
    EXPECT_EQ(app::resolveDatabasePath("./dev.db"), "../dev.db");
    EXPECT_EQ(app::resolveDatabasePath("dev.db"), "../dev.db");
    EXPECT_EQ(app::resolveDatabasePath("file:./dev.db"), "../dev.db");
    EXPECT_EQ(app::resolveDatabasePath("other.db"), "other.db");
}

TEST_F(ConfigTest, EnvFilesNeverOverride) {
    setenv("POS_T_A", "from-environment", 1);
    std::ofstream(root_ / ".env") << "POS_T_A=parent\nPOS_T_B=parent\n";
    std::ofstream(".env") << "# comment\n\nPOS_T_A=local\nPOS_T_B=local\nPOS_T_C=\"quoted value\"\n"
                             "export POS_T_D='single'\nPOS_T_E=plain # note\nnot a line\n";
    // The parent file loads first, so the local POS_T_B does not replace it; the process value of
    // POS_T_A survives both, and a missing file does not throw.
    app::loadEnvFile("../.env");
    app::loadEnvFile(".env");
    app::loadEnvFile("missing.env");
    EXPECT_STREQ(std::getenv("POS_T_A"), "from-environment");
    EXPECT_STREQ(std::getenv("POS_T_B"), "parent");
    // Double or single quotes and an export prefix are stripped, and a trailing "# note" is
    // dropped together with the blank before it.
    EXPECT_STREQ(std::getenv("POS_T_C"), "quoted value");
    EXPECT_STREQ(std::getenv("POS_T_D"), "single");
    EXPECT_STREQ(std::getenv("POS_T_E"), "plain");
}

TEST_F(ConfigTest, SynchronousLevelIsOneOfTheKnownNames) {
    setenv("SQLITE_SYNCHRONOUS", "normal", 1);
    EXPECT_EQ(app::configFromEnv().sqliteSynchronous, "NORMAL");
    // A value with text after a known name is not passed through; it yields FULL, the same result
    // as when the variable is unset.
    setenv("SQLITE_SYNCHRONOUS", "FULL; DROP TABLE User", 1);
    EXPECT_EQ(app::configFromEnv().sqliteSynchronous, "FULL");
    unsetenv("SQLITE_SYNCHRONOUS");
    EXPECT_EQ(app::configFromEnv().sqliteSynchronous, "FULL");
}

}  // namespace
