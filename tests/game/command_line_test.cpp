// The program's command line: every mistake named with exit code 2 before anything runs, and
// what --frames does with a script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/test_support.h"

namespace {

// A file that cannot be opened reads as an empty string, so callers compare with the full text
// they expect.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(CommandLine, MistakesAreNamedWithExitTwo) {
    struct Case {
        const char* Name;
        const char* Args;
        const char* Said;
    } cases[] = {
        {"a flag given twice", "--headless --seed 1 --script a.script --seed 2", "--seed is given twice; give it once"},
        {"a switch given twice", "--headless --mute --script a.script --mute", "--mute is given twice"},
        {"a file named twice", "--headless --script a.script --script a.script", "--script is given twice"},
        {"no frames", "--headless --demo --frames 0", "--frames needs a whole number from 1"},
        {"frames of nothing", "--frames 100", "--frames counts the frames of --demo or the waits of --script"},
    };
    for (const Case& c : cases) {
        const std::string dir = MakeTempDir("args");
        // Were this script played, wait 5 would leave a.json behind and wait 6 would close the
        // game. The cases that do not pass it can show a run only by the score file or the exit
        // code.
        WriteFile(dir + "/a.script", "5 state a.json\n6 close\n");
        // The cd makes the relative names land in this case's own folder, and timeout ends a game
        // that did start and runs on, with code 124 instead of 2.
        BinaryRun r = RunBinary("cd " + dir + " && timeout 20", std::string(c.Args) + " --scores s.hsc");
        EXPECT_EQ(r.Code, 2) << c.Name << ": " << r.Output;
        EXPECT_NE(r.Output.find(c.Said), std::string::npos) << c.Name << ": " << r.Output;
        EXPECT_FALSE(std::ifstream(dir + "/a.json")) << c.Name << ": the game ran";
        EXPECT_FALSE(std::ifstream(dir + "/s.hsc")) << c.Name << ": the game ran";
    }
}

// --frames N ends a script's run after its Nth wait, whatever the script holds after it.
TEST(CommandLine, FramesEndAScriptAfterThatManyWaits) {
    const std::string dir = MakeTempDir("frames");
    // Waits 200 and 201 sit on either side of the limit: stopping one wait early would lose
    // at200.json, stopping one late would write at201.json.
    WriteFile(dir + "/a.script", "30 down space\n31 up space\n200 state at200.json\n201 state at201.json\n5000 close\n");
    BinaryRun r = RunBinary("cd " + dir + " && timeout 20", "--headless --script a.script --frames 200 --scores s.hsc");
    EXPECT_EQ(r.Code, 0) << r.Output;
    EXPECT_EQ(ReadStateDump(dir + "/at200.json").value("Frame", 0), 200);
    EXPECT_FALSE(std::ifstream(dir + "/at201.json")) << "the run went on past wait 200";
}

// A summary written into a pipe nobody reads any more is told once, and the run ends with 1
// rather than being killed by the signal.
TEST(CommandLine, AClosedOutputPipeIsToldWithExitOne) {
    const std::string dir = MakeTempDir("pipe");
    int fds[2];
    // The read end is closed before the child starts. A copy still open, here or inherited, would
    // count as a reader, and a short summary would go into the pipe buffer without an error.
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string err = dir + "/err.txt";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string scores = dir + "/s.hsc";
    // Started without a shell in between, so the wait status below is the program's own and a
    // death by signal shows as one.
    const char* argv[] = {KORRIVAN_BINARY, "--headless", "--demo", "--frames", "500", "--scores", scores.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KORRIVAN_BINARY, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only after a normal exit, so anything else stops the test here.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The whole file is compared, so a second notice on stderr fails too.
    EXPECT_EQ(ReadFile(err), "korrivanround: cannot write the summary (Broken pipe)\n");
}

// Without a usable data folder --installed says so once and keeps the scores where it runs.
TEST(CommandLine, InstalledWithoutADataFolderKeepsTheScoresInTheWorkingFolder) {
    const std::string dir = MakeTempDir("installed");
    WriteFile(dir + "/a.script", "5 close\n");
    // Both variables are removed whatever the tester's environment holds, and without --scores the
    // game has to choose the place itself.
    BinaryRun r = RunBinary("cd " + dir + " && env -u HOME -u XDG_DATA_HOME timeout 20",
                            "--headless --installed --script a.script");
    EXPECT_EQ(r.Code, 0) << r.Output;
    EXPECT_EQ(r.Output, "korrivanround: --installed: no data folder, as neither XDG_DATA_HOME nor HOME names an "
                        "absolute folder; the high scores are kept in hiscr.hsc in the working directory instead\n");
    EXPECT_TRUE(std::ifstream(dir + "/hiscr.hsc"));
}
