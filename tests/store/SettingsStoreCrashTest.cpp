/*
 * Forks a child that writes settings in a burst and reports each successful write through a pipe,
 * then kills it with SIGKILL partway and reopens the file in the parent. The reports are the
 * parent's only knowledge of what the child was promised. After the reopen, each reported value
 * must be there, and a scan in write order must find one unbroken run of whole values.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/store/SettingsStore.h"
#include "tests/store/TempFolder.h"

namespace platform {
namespace {

// Each index makes two writes, so a full burst is 10000 reports and the kill at 3000 falls near
// index 1500.
constexpr int kKeys = 5000;
constexpr int kKillAfterReports = 3000;

// Every 50th text is long enough to spill onto overflow pages, where a torn write would show.
std::string TextFor(int i) {
    // The length is 9000 for 0, 50, 100 and so on, and 40 to 239 otherwise. For i = 27 it is 67
    // times 'b' followed by "#27", so a value stored under the wrong key is noticed too.
    const std::size_t length = i % 50 == 0 ? 9000 : 40 + static_cast<std::size_t>(i % 200);
    std::string text(length, static_cast<char>('a' + i % 26));
    text += '#';
    text += std::to_string(i);
    return text;
}

struct Report {
    std::int32_t index;
    std::int32_t isText;
};

// The child's whole life: open, write key_i = i and text_i, and tell the parent after each
// write that returned success. Never returns.
[[noreturn]] void RunWriter(const std::filesystem::path& file, int reportFd) {
    SettingsStoreOpenResult result = SettingsStore::Open(file);
    // A store that fell back to memory would accept the writes and leave nothing on disk to check.
    // _exit keeps the forked child from running the test program's exit handlers.
    if (!result.persistent)
        _exit(2);
    for (int i = 0; i < kKeys; ++i) {
        for (std::int32_t isText = 0; isText < 2; ++isText) {
            const bool written = isText
                                     ? result.store->SetString(NumberedKey("text_", i), TextFor(i))
                                     : result.store->SetInt(NumberedKey("key_", i), i);
            if (!written)
                _exit(3);
            // Sent only after the write returned, so a kill between the two leaves at most one
            // write that is stored but unreported.
            const Report report{i, isText};
            if (write(reportFd, &report, sizeof report) != sizeof report)
                _exit(4);
        }
    }
    _exit(0);
}

TEST(SettingsStoreCrash, EveryReturnedWriteSurvivesAKillAndNothingIsHalfWritten) {
    TempFolder temp;
    const auto file = temp.Path() / "settings.db";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        RunWriter(file, fds[1]);
    }
    // While the parent holds a write end, read never sees the end of the pipe and the loop below
    // would hang.
    close(fds[1]);

    std::vector<Report> reports;
    std::string pending;
    bool killed = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;  // end of file: the child is gone and everything it sent is read
        pending.append(buffer, static_cast<std::size_t>(got));
        // A read may end inside a report: 12 bytes give one report and leave 4 in pending for the
        // next round.
        while (pending.size() >= sizeof(Report)) {
            Report report;
            std::memcpy(&report, pending.data(), sizeof report);
            pending.erase(0, sizeof report);
            reports.push_back(report);
        }
        // Reading goes on after the kill, because reports still in the pipe also stand for writes
        // that returned.
        if (!killed && reports.size() >= kKillAfterReports) {
            ASSERT_EQ(kill(child, SIGKILL), 0);
            killed = true;
        }
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended on its own (status " << status << ") instead of being killed";
    ASSERT_LT(reports.size(), 2u * kKeys) << "the kill came after the burst";

    SettingsStoreOpenResult result = SettingsStore::Open(file);
    ASSERT_TRUE(result.Ok()) << result.warning;
    ASSERT_TRUE(result.persistent);
    SettingsStore& store = *result.store;
    for (const Report& report : reports) {
        if (report.isText) {
            ASSERT_EQ(store.GetString(NumberedKey("text_", report.index), ""),
                      TextFor(report.index));
        } else {
            ASSERT_EQ(store.GetInt(NumberedKey("key_", report.index), -1), report.index);
        }
    }
    // Writes commit in order, so what is present is a prefix of the burst, each value whole.
    int present = 0;
    bool gapSeen = false;
    for (int i = 0; i < kKeys; ++i) {
        for (int isText = 0; isText < 2; ++isText) {
            const bool found = isText ? store.GetString(NumberedKey("text_", i), "") != ""
                                      : store.GetInt(NumberedKey("key_", i), -1) != -1;
            if (!found) {
                gapSeen = true;
                continue;
            }
            ASSERT_FALSE(gapSeen) << "write " << i << (isText ? " (text)" : " (int)")
                                  << " is present after a missing earlier one";
            if (isText) {
                ASSERT_EQ(store.GetString(NumberedKey("text_", i), ""), TextFor(i));
            } else {
                ASSERT_EQ(store.GetInt(NumberedKey("key_", i), -1), i);
            }
            ++present;
        }
    }
    // With 3100 reports, 3100 or 3101 values may be present.
    EXPECT_GE(present, static_cast<int>(reports.size()));
    EXPECT_LE(present, static_cast<int>(reports.size()) + 1);  // at most the one in flight
}

}  // namespace
}  // namespace platform
