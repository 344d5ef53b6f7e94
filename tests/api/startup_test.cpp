// The pos-server program itself: exit status, log lines, the database path rules and
// the first-start credentials, seen from outside as a shop computer would run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/harness.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

struct Run {
    // Set only when the process exits by itself before the deadline. Stopping it after readyText
    // leaves it at -1.
    int exitCode = -1;  // -1 while still running (then stopped by the test)
    std::string out, err;
};

// A file that cannot be opened yields an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts the program in `cwd` with exactly `env`; waits for it to exit, or until
// `readyText` shows on standard error, then stops it.
Run runServer(const fs::path& cwd, std::vector<std::string> env, const std::string& readyText = "") {
    // Output goes to files inside cwd rather than pipes, so the parent can re-read standard error
    // while polling without draining anything.
    fs::path outFile = cwd / "stdout.log", errFile = cwd / "stderr.log";
    pid_t pid = fork();
    // In the child, status 120 means chdir failed and 127 means execve failed. _exit skips the
    // test binary's exit handlers and buffered output, which the child has copied.
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(120);
        int o = open(outFile.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        int e = open(errFile.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        // The pointers point into the child's copy of `env`, which stays alive until execve. The
        // program gets exactly these variables and inherits none.
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(POS_SERVER_BINARY), nullptr};
        execve(POS_SERVER_BINARY, argv, envp.data());
        _exit(127);
    }
    Run run;
    // Polls every 20 ms for up to 30 seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // Death by a signal is reported as 128 plus the signal number, as shells do.
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // Once readyText shows, the program gets 100 ms more to write, then is stopped with
        // SIGTERM and reaped.
        if (!readyText.empty() && slurp(errFile).find(readyText) != std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A program expected to exit by itself that is still running at the deadline is killed and
    // reaped.
    if (run.exitCode == -1 && readyText.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    return run;
}

std::vector<std::string> baseEnv() {
    // Index 2 must stay PORT, because the busy-port test overwrites env[2]. PORT=0 lets the system
    // choose a free port.
    return {"TZ=Asia/Jakarta", "BIND_HOST=127.0.0.1", "PORT=0", "REALTIME_DISPLAY_TOKEN=t"};
}

TEST(Startup, UnopenableDatabaseExitsWithStatusOne) {
    TempDir dir;
    auto env = baseEnv();
    // The parent directory does not exist, so opening fails and the program must log a timestamped
    // line and exit with 1.
    env.push_back("DATABASE_URL=file:" + (dir.path() / "missing-dir" / "shop.db").string());
    auto run = runServer(dir.path(), env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(std::regex_search(
        run.err, std::regex(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d Failed to open database: unable to open database file)")))
        << run.err;
}

TEST(Startup, BusyPortExitsWithStatusOne) {
    // Binding loopback to port 0 takes a free port, and getsockname reads which one. The socket
    // listens until the program has run, so that port is busy when the program tries it.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(s, 1), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    std::string port = std::to_string(ntohs(a.sin_port));

    TempDir dir;
    auto env = baseEnv();
    env[2] = "PORT=" + port;
    // A bare name, resolved against the program's working directory.
    env.push_back("DATABASE_URL=shop.db");
    auto run = runServer(dir.path(), env);
    close(s);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Backend starting on 127.0.0.1:" + port + "..."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("already in use"), std::string::npos) << run.err;
}

TEST(Startup, DefaultNamePrefersTheDatabaseOneDirectoryUp) {
    TempDir dir;
    fs::create_directories(dir.path() / "app");
    {
        // An existing shop database one directory up, with staff already in it.
        auto d = db::Database::open((dir.path() / "dev.db").string());
        ASSERT_TRUE(d);
        auto c = (*d)->acquire();
        ASSERT_TRUE(c->execScript("CREATE TABLE User (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                                  "email TEXT UNIQUE NOT NULL, password TEXT NOT NULL, role TEXT DEFAULT 'CASHIER', "
                                  "isActive BOOLEAN DEFAULT 1, createdAt DATETIME DEFAULT CURRENT_TIMESTAMP, "
                                  "updatedAt DATETIME DEFAULT CURRENT_TIMESTAMP);"
                                  "INSERT INTO User (name, email, password) VALUES ('Ani', 'ani@x', 'x');"));
    }
    // The set-up block has already closed its handle. The program runs in app/ without
    // DATABASE_URL, so the default name applies. It must use dev.db one level up, create none in
    // app/, bring that file's schema up to date, and not seed it, since it already has a user.
    auto run = runServer(dir.path() / "app", baseEnv(), "Backend starting");
    EXPECT_FALSE(fs::exists(dir.path() / "app" / "dev.db"));
    auto d = db::Database::open((dir.path() / "dev.db").string());
    ASSERT_TRUE(d);
    auto c = (*d)->acquire();
    // Dereferencing assumes each query returns a row.
    EXPECT_EQ(**c->scalarInt("SELECT COUNT(*) FROM AppSettings"), 1);  // schema brought up to date
    EXPECT_EQ(**c->scalarInt("SELECT COUNT(*) FROM User"), 1);         // not seeded over
    EXPECT_EQ(run.err.find("Seeding initial data"), std::string::npos);
}

TEST(Startup, FirstStartWritesCredentialsFileAndLogsNoSecret) {
    TempDir dir;
    auto env = baseEnv();
    // The data directory is created before the start, and the credentials file is expected beside
    // the database.
    env.push_back("DATABASE_URL=file:" + (dir.path() / "data" / "shop.db").string());
    fs::create_directories(dir.path() / "data");
    auto run = runServer(dir.path(), env, "Backend starting");
    fs::path creds = dir.path() / "data" / "initial-credentials.txt";
    ASSERT_TRUE(fs::exists(creds)) << run.err;
    // Masking with perms::all drops the type bits, leaving the mode to compare with owner read and
    // write only.
    EXPECT_EQ(fs::status(creds).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string text = slurp(creds);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(password \(owner and cashier\): (\S+))")));
    std::string password = m[1];
    EXPECT_GE(password.size(), 16u);
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(owner PIN: (\d{6}))")));
    std::string ownerPin = m[1];
    EXPECT_NE(run.err.find(creds.string()), std::string::npos);
    // The logs may name the file's path but must not contain the password or the PIN.
    for (const std::string& secret : {password, ownerPin}) {
        EXPECT_EQ(run.err.find(secret), std::string::npos);
        EXPECT_EQ(run.out.find(secret), std::string::npos);
    }
    // The order of the start-up log.
    std::vector<std::string> lines = {"🌱 Seeding initial data (Full Sync with seed)...", "🌱 Seeding COA...",
                                      "✅ Seeding completed.", "🌱 Seeding initial RestaurantTable...",
                                      "🌱 Seeding default Payment Methods...", "Backend starting on 127.0.0.1:0..."};
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. A missing line leaves the position where it was, and the later lines are still
    // checked.
    size_t at = 0;
    for (const auto& l : lines) {
        auto found = run.err.find(l, at);
        EXPECT_NE(found, std::string::npos) << l;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(run.err.find("Warning"), std::string::npos) << run.err;

    // A second start writes nothing new and no seeding lines.
    auto again = runServer(dir.path(), env, "Backend starting");
    EXPECT_EQ(again.err.find("Seeding initial data"), std::string::npos);
    EXPECT_EQ(again.err.find("Warning"), std::string::npos) << again.err;
}

}  // namespace
