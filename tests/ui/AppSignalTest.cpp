// The window's program under the signals a desktop sends (SIGTERM at logout,
// SIGHUP when its terminal goes, SIGINT from a terminal): it closes as its
// close box would and ends with the signal's usual status.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The child's wait status, or -1 when it did not end within the time.
int waitFor(pid_t pid, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST(AppSignals, CloseTheWindowAndEndWithTheSignalsStatus)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // Leaks at exit are not this test's concern (and would change the status).
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            execl(QS_APP_BINARY, QS_APP_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Time for the window to come up and catch the signals.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        kill(pid, signal);
        const int status = waitFor(pid, std::chrono::seconds(20));
        ASSERT_NE(status, -1) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by closing";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    }
}

} // namespace
