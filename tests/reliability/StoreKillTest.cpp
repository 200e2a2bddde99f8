// The game's saved progress under SIGKILL: a child process plays from a store file and reports
// every write that returned, and the parent kills it at a random moment; then the file must open
// cleanly with every reported write in it, and the next child starts the game from it. Again and
// again on the same file. RUNNER_KILL_ROUNDS sets the number of kills (200 by default).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "flow/SavedKeys.h"
#include "platform/store/SettingsStore.h"
#include "tests/reliability/HeadlessGame.h"
#include "tests/store/TempFolder.h"

namespace reliability {
namespace {

// Lines from the child, each sent with one write(2) so none is torn:
//   "started <CurrentLevel>"  the main scene is up, having read the store
//   "w <key> <value>"         a write returned success
//   "error <message>"         the game reported a data error
void Send(int fd, const std::string& line) {
    const std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        _exit(4);
}

[[noreturn]] void RunChild(const std::string& file, int reportFd, std::uint64_t seed) {
    GameSetup setup;
    setup.storePath = file;
    setup.seed = seed;
    setup.ads.initializeDelaySeconds = 0.0;
    setup.ads.loadDelaySeconds = 0.5;
    setup.ads.showSeconds = 0.5;
    setup.beforeScene = [reportFd](platform::Engine& engine) {
        engine.Store().SetWriteObserver(
            [reportFd](const std::string& key, const std::string& value, bool) {
                Send(reportFd, "w " + key + " " + value);
            });
    };
    HeadlessGame game(setup);
    platform::SettingsStore& store = game.Engine().Store();
    Send(reportFd, "started " + std::to_string(SavedKeys::Read(store, SavedKeys::CurrentLevel)));
    ScriptedPlayer player(seed);
    std::size_t errorsSent = 0;
    for (long frame = 0; frame < 60L * 60 * 60; ++frame) {  // an hour of game time at most
        player.BeforeFrame(game);
        game.Step();
        for (; errorsSent < game.Log().dataErrors.size(); ++errorsSent)
            Send(reportFd, "error " + game.Log().dataErrors[errorsSent]);
    }
    _exit(0);
}

int Rounds() {
    const char* text = std::getenv("RUNNER_KILL_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 200;
}

// The store's contents, key to value text.
std::map<std::string, std::string> Contents(platform::SettingsStore& store) {
    std::map<std::string, std::string> contents;
    for (const platform::SettingsStore::Entry& entry : store.Entries())
        contents[entry.key] = entry.value;
    return contents;
}

TEST(StoreKill, EveryReturnedWriteSurvivesEachKillAndTheGameStartsFromWhatIsLeft) {
    platform::TempFolder temp;
    const std::string file = (temp.Path() / "settings.db").string();
    std::mt19937_64 random(2024);
    std::map<std::string, std::string> expected;  // the store as the reports say it must be
    int started = 0;
    int writes = 0;
    int levelAtStartMax = 0;
    const int rounds = Rounds();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunChild(file, fds[1], 100 + static_cast<std::uint64_t>(round));
        }
        close(fds[1]);
        // Most kills come while the game plays, a random time after a random number of its
        // writes (so a slow build is killed as often mid-play as a fast one); some come while
        // it is still starting.
        const bool early = std::uniform_int_distribution<int>(0, 9)(random) == 0;
        const int writesBeforeKill = std::uniform_int_distribution<int>(0, 10)(random);
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<int>(0, early ? 30'000 : 3'000)(random));
        int writesSeen = 0;
        std::chrono::steady_clock::time_point armedAt{};
        bool armed = false;

        std::vector<std::string> lines;
        std::string pending;
        bool killed = false;
        const auto forkedAt = std::chrono::steady_clock::now();
        char buffer[4096];
        for (;;) {
            if (!killed) {
                const auto now = std::chrono::steady_clock::now();
                if ((early && now - forkedAt >= delay) || (armed && now - armedAt >= delay)) {
                    ASSERT_EQ(kill(child, SIGKILL), 0);
                    killed = true;
                }
            }
            // Poll without blocking past the kill moment.
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fds[0], &readable);
            timeval wait{0, 1000};
            const int ready = select(fds[0] + 1, &readable, nullptr, nullptr, &wait);
            if (ready < 0 && errno == EINTR)
                continue;
            ASSERT_GE(ready, 0);
            if (ready == 0)
                continue;
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;  // the child is gone and everything it sent is read
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
                const bool isStart = lines.back().rfind("started ", 0) == 0;
                writesSeen += lines.back().rfind("w ", 0) == 0 ? 1 : 0;
                if (!armed && (isStart || lines.back().rfind("w ", 0) == 0) &&
                    writesSeen >= writesBeforeKill) {
                    armed = true;
                    armedAt = std::chrono::steady_clock::now();
                }
            }
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended on its own, status " << status;

        for (const std::string& line : lines) {
            ASSERT_NE(line.rfind("error ", 0), 0u) << line;
            if (line.rfind("started ", 0) == 0) {
                ++started;
                levelAtStartMax = std::max(levelAtStartMax, std::atoi(line.c_str() + 8));
                // The game read what the reports say is stored.
                const auto level = expected.find(std::string(SavedKeys::CurrentLevel.name));
                if (level != expected.end()) {
                    EXPECT_EQ(line.substr(8), level->second);
                }
            } else if (line.rfind("w ", 0) == 0) {
                const std::size_t space = line.find(' ', 2);
                ASSERT_NE(space, std::string::npos) << line;
                expected[line.substr(2, space - 2)] = line.substr(space + 1);
                ++writes;
            }
        }

        platform::SettingsStoreOpenResult opened = platform::SettingsStore::Open(file);
        ASSERT_TRUE(opened.Ok()) << opened.warning;
        ASSERT_TRUE(opened.persistent);
        const std::map<std::string, std::string> actual = Contents(*opened.store);
        // One write may have committed in the moment between its return and its report.
        int differences = 0;
        std::string listed;
        for (const auto& [key, value] : expected) {
            const auto found = actual.find(key);
            if (found == actual.end() || found->second != value) {
                ++differences;
                listed += " " + key + ": reported " + value + ", stored " +
                          (found == actual.end() ? std::string("nothing") : found->second) + ";";
            }
        }
        for (const auto& [key, value] : actual) {
            if (expected.count(key) == 0) {
                ++differences;
                listed += " " + key + ": not reported, stored " + value + ";";
            }
        }
        ASSERT_LE(differences, 1) << "reported writes are missing from the store:" << listed;
        expected = actual;  // the in-flight write, if any, is now part of what must stay
    }
    std::printf("%d kills, %d games started, %d writes reported, furthest level at a start %d\n",
                rounds, started, writes, levelAtStartMax);
    EXPECT_GT(started, rounds / 2);
    EXPECT_GT(writes, rounds);
    EXPECT_GT(levelAtStartMax, 0) << "no progress was kept across kills";
}

}  // namespace
}  // namespace reliability
