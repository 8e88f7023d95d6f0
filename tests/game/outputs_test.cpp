// What a run reads from outside and writes: scripts bounded and writing only inside the
// output folder, every output checked, and a failed one giving a non-zero exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "game/script.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A missing file reads as "", just like an empty one, so a test that cares about the difference
// has to ask fs::exists or Entries as well.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The unnamed stream closes at the end of the statement, so a program
// started next sees the whole text.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Lists names only, without going into subfolders. They are sorted because a directory iterator
// promises no order, and the tests compare whole lists.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the script into `dir` and runs it headless there, scores and outputs inside `dir`.
BinaryRun RunScript(const std::string& dir, const std::string& script, const std::string& extra = "",
                    const std::string& env = "") {
    WriteFile(dir + "/run.script", script);
    // After the cd, relative names in the script and the arguments land in `dir`. `env` is shell
    // text put before the program, so "ulimit -f 1;" runs as a command of its own and the program
    // inherits the limit.
    return RunBinary("cd " + dir + " && " + env, "--headless --script run.script --scores s.hsc " + extra);
}

// A small tmpfs mounted over `dir` for one test, so that a disk can be filled and freed again.
struct SmallDisk {
    std::string Dir;
    // Stays false without root or when the mount fails. Then `Dir` is still the ordinary folder,
    // so a caller has to look here before calling Fill, which would otherwise write until the real
    // disk is full.
    bool Mounted = false;
    explicit SmallDisk(const std::string& dir) : Dir(dir) {
        // The mount hides whatever `dir` already holds, so files for the test must be written
        // after this. 256k keeps filling it quick.
        Mounted = ::geteuid() == 0 && ::mount("korrivan-test", dir.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        // A lazy unmount takes the folder out of the tree at once, even if something still has a
        // file open on it.
        if (Mounted) ::umount2(Dir.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    // Fills the disk with one file, then frees `leave` bytes of it again.
    void Fill(size_t leave) {
        const std::string filler = Dir + "/filler";
        int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // In a helper, a failed ASSERT leaves only the helper, and the calling test goes on.
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        off_t size = 0;
        // The loop stops when a write fails because nothing more fits. Adding up what each call
        // really wrote keeps the size right even when the last block goes in only partly.
        for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
        ASSERT_GE(size, static_cast<off_t>(leave));
        // Cutting the file's end off gives the space back: with `leave` 4096 one block is free
        // again, with 0 the disk stays full.
        ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(leave)), 0);
        ::close(fd);
    }
};

}  // namespace

TEST(Outputs, EveryFailedOutputIsToldAndTheRunEndsNonZero) {
    struct Case {
        const char* Name;
        std::string Env;     // before the program: a file-size limit of 512-byte blocks
        std::string Script;  // run in a fresh folder holding the old files "old.png" and "old.json"
        std::string Extra;
        const char* Said;    // the message, said once
        int Code = 1;        // 2: refused before the game started
    };
    std::string manyEvents;
    // These 200 lines come to 2092 bytes (81 + 900 + 1111 for waits of one, two and three digits),
    // so a recording of them runs past the one 512-byte block the limit allows.
    for (int wait = 1; wait <= 200; ++wait) manyEvents += std::to_string(wait) + " down z\n";
    const Case cases[] = {
        {"a picture past the file-size limit", "ulimit -f 1;", "5 shot old.png\n6 close\n", "",
         "cannot write picture 'old.png'"},
        {"a state dump past the file-size limit", "ulimit -f 1;", "5 state old.json\n6 close\n", "",
         "cannot write state 'old.json'"},
        {"a recording onto a device", "", "5 close\n", "--record /dev/full",
         "cannot write the recording '/dev/full' (a device, not a regular file", 2},
        {"a recording past the file-size limit", "ulimit -f 1;", manyEvents + "300 close\n", "--record rec.script",
         "cannot write the recording 'rec.script'"},
    };
    for (const Case& c : cases) {
        const std::string dir = MakeTempDir("failing");
        WriteFile(dir + "/old.png", "old picture");
        WriteFile(dir + "/old.json", "old state");
        BinaryRun r = RunScript(dir, c.Script, c.Extra, c.Env);
        EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Output;
        EXPECT_EQ(Count(r.Output, c.Said), 1) << c.Name << ": " << r.Output;
        // The program's prefix may appear once only, so no second complaint of another kind
        // follows the expected one.
        EXPECT_EQ(Count(r.Output, "korrivanround:"), 1) << c.Name << ": " << r.Output;
        // Nothing half written, nothing replaced that was not asked for, no temporary left.
        EXPECT_EQ(ReadFile(dir + "/old.png"), "old picture") << c.Name;
        EXPECT_EQ(ReadFile(dir + "/old.json"), "old state") << c.Name;
        for (const std::string& name : Entries(dir)) EXPECT_FALSE(name.ends_with(".tmp")) << c.Name << ": " << name;
    }
}

// A link that appears at a picture's or dump's path after the script was checked is refused
// when the game comes to it: the run goes on, tells it, and ends non-zero.
TEST(Outputs, ALinkMadeDuringTheRunIsNotWrittenThrough) {
    // One path has the link as its last part, the other as a folder on the way, because looking at
    // the last part alone would miss the second.
    for (const std::string path : {"link.png", "linked/a.json"}) {
        const std::string dir = MakeTempDir("late-link");
        const std::string elsewhere = MakeTempDir("elsewhere");
        WriteFile(elsewhere + "/a.json", "precious");
        fs::create_symlink(elsewhere + "/a.json", dir + "/link.png");
        fs::create_symlink(elsewhere, dir + "/linked");
        // The binary refuses such a script before the game starts, as a later test shows. Playing
        // it in this process reaches the check made at the moment of writing.
        HeadlessGame game;
        game.W().Host.OutFolder = dir;
        game.Play(std::string(path.ends_with(".png") ? "5 shot " : "5 state ") + path + "\n6 close\n");
        EXPECT_TRUE(game.W().Host.OutputFailed) << path;
        EXPECT_EQ(ReadFile(elsewhere + "/a.json"), "precious") << path;
        // The folder behind the link must not gain a file either, not even a temporary one beside
        // the target.
        EXPECT_EQ(Entries(elsewhere), std::vector<std::string>{"a.json"}) << path;
    }
}

TEST(Outputs, WrittenOutputsReplaceTheOldFilesWhole) {
    const std::string dir = MakeTempDir("written");
    // The output folder has to exist beforehand: the program refuses an --out that names no
    // folder.
    fs::create_directory(dir + "/out");
    fs::create_directory(dir + "/out/pics");
    WriteFile(dir + "/out/pics/a.png", std::string(100000, 'x'));  // longer than the new picture
    // The stray carriage returns, the leading "./" and the trailing space are there on purpose;
    // the files must still come out as plain "a.png" and "b.json".
    BinaryRun r = RunScript(dir, "5 shot pics/a.png\r\r\n6 state ./b.json \n7 close\n", "--out out --record rec.script");
    EXPECT_EQ(r.Code, 0) << r.Output;
    EXPECT_EQ(r.Output, "");
    const std::string png = ReadFile(dir + "/out/pics/a.png");
    // The first byte of a PNG signature is not a letter; the three after it spell the name.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_LT(png.size(), 100000u);
    EXPECT_EQ(ReadFile(dir + "/out/b.json").substr(0, 10), "{\"Screen\":");
    // The list also shows that no temporary file was left beside the dump.
    EXPECT_EQ(Entries(dir + "/out"), (std::vector<std::string>{"b.json", "pics"}));
    EXPECT_NE(ReadFile(dir + "/rec.script").find("seed "), std::string::npos);
}

TEST(Outputs, ARecordingReplacesTheOldFileOnlyWhole) {
    std::string manyEvents;
    // Odd waits press and even waits release, so 1000 events hold 500 presses. As text they take
    // 9893 bytes, more than twice the 4096 left free in the case where the disk fills during the
    // game.
    for (int wait = 1; wait <= 1000; ++wait) manyEvents += std::to_string(wait) + (wait % 2 ? " down z\n" : " up z\n");
    struct Case {
        const char* Name;
        bool OldFile;     // "rec.script" holds an old recording, and "other" is a hard link to it
        long Leave;       // bytes left on the small disk the folder is on; -1: an ordinary folder
        std::string Script;
        int Code;
        const char* Said;  // once; nullptr: nothing said
    } cases[] = {
        {"a disk full at start", false, 0, "5 close\n", 1, "cannot write the recording 'rec.script'"},
        {"a disk full at start, an old recording there", true, 0, "5 close\n", 1,
         "cannot write the recording 'rec.script'"},
        {"a disk that fills during the game", true, 4096, manyEvents + "1001 close\n", 1,
         "cannot write the recording 'rec.script' (No space left on device); it stops here"},
        {"a hard link at the path", true, -1, manyEvents + "1001 close\n", 0, nullptr},
    };
    const std::string oldText = "# an old recording\n7 down z\n";
    for (const Case& c : cases) {
        const std::string dir = MakeTempDir("recording");
        // Made before anything is written to `dir`, since the mount would hide earlier files, and
        // inside the loop, so each case's disk is gone before the next case starts.
        SmallDisk disk(dir);
        if (c.Leave >= 0 && !disk.Mounted) {
            // Marks the test as failed but goes on, so a run without root cannot pass unnoticed
            // and the cases that need no small disk are still checked.
            ADD_FAILURE() << c.Name << ": skipped, mounting a small tmpfs needs root";
            continue;
        }
        // The script and the old recording go in before Fill, because afterwards there may be no
        // room for them.
        WriteFile(dir + "/run.script", c.Script);
        if (c.OldFile) {
            WriteFile(dir + "/rec.script", oldText);
            // Both names share one file. Writing into "rec.script" in place would change "other"
            // too, while putting a new file at the name leaves "other" with the old text.
            fs::create_hard_link(dir + "/rec.script", dir + "/other");
        }
        if (c.Leave >= 0) disk.Fill(static_cast<size_t>(c.Leave));
        // The scores go to a folder of their own, off the small disk, so that a full disk can fail
        // only the recording. A run that hangs is stopped by timeout, whose exit code 124 matches
        // no case.
        BinaryRun r = RunBinary("cd " + dir + " && timeout 60", "--headless --script run.script --scores " +
                                                                    MakeTempDir("scores") + "/s.hsc --record rec.script");
        EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Output;
        if (c.Said) {
            EXPECT_EQ(Count(r.Output, c.Said), 1) << c.Name << ": " << r.Output;
        }
        const std::string recorded = ReadFile(dir + "/rec.script");
        if (c.Code == 0) {
            // 26 is the length of the heading line, its line end included.
            EXPECT_EQ(recorded.substr(0, 26), "# KorrivanRound recording\n") << c.Name;
            EXPECT_EQ(Count(recorded, " down z\n"), 500) << c.Name;
        } else {
            EXPECT_EQ(recorded, c.OldFile ? oldText : "") << c.Name << ": the old file stays as it was";
            // The comparison above cannot tell a missing file from an empty one; with no old file,
            // none may have been created.
            EXPECT_EQ(fs::exists(dir + "/rec.script"), c.OldFile) << c.Name;
        }
        if (c.OldFile) {
            EXPECT_EQ(ReadFile(dir + "/other"), oldText) << c.Name << ": a link is not written through";
        }
        for (const std::string& name : Entries(dir)) EXPECT_FALSE(name.ends_with(".tmp")) << c.Name << ": " << name;
    }
}

// A long game puts what it has recorded in place now and then, so that a crash keeps it.
TEST(Outputs, ARecordingIsPutInPlaceAtCheckpoints) {
    const std::string dir = MakeTempDir("checkpoint");
    WriteFile(dir + "/rec.script", "old");
    ScriptRecorder r;
    std::string error;
    ASSERT_TRUE(OpenRecorder(r, dir + "/rec.script", error)) << error;
    // Seed and events go to the recorder directly, so the test picks the wait numbers itself and
    // need not play a long game.
    RecordSeed(r, 5);
    InputEvent down;
    down.Type = InputEvent::Kind::KeyDown;
    // 90 is the code of the letter Z, which the recording writes as "z".
    down.Key = 90;
    RecordEvent(r, 10, down);
    EXPECT_EQ(ReadFile(dir + "/rec.script"), "old") << "not yet placed";
    // The event that reaches the checkpoint distance is itself part of what is put in place, hence
    // two presses in the file.
    RecordEvent(r, 10 + RecordingCheckpointWaits, down);
    const std::string placed = ReadFile(dir + "/rec.script");
    EXPECT_EQ(Count(placed, " down z\n"), 2) << placed;
    // Comes just 10 waits after the checkpoint. Closing the recorder has to bring it into the file
    // as well.
    RecordEvent(r, 20 + RecordingCheckpointWaits, down);
    EXPECT_TRUE(CloseRecorder(r));
    EXPECT_EQ(Count(ReadFile(dir + "/rec.script"), " down z\n"), 3);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"rec.script"});
}

TEST(Outputs, ScriptsAndCommandLinesThatWouldWriteWhereTheyMustNotAreRefused) {
    struct Case {
        const char* Name;
        std::function<std::string(const std::string& dir)> Args;  // sets up `dir`, returns the arguments
        const char* Said;
    };
    auto script = [](const std::string& text, const std::string& more = "") {
        // Captured by copy: the returned function runs in the loop below, long after the
        // parameters of this call are gone.
        return [=](const std::string& dir) {
            WriteFile(dir + "/a.script", text);
            return "--script a.script --scores s.hsc" + more;
        };
    };
    // A script beside a link to a file elsewhere ("link.png") and one to a folder ("linked").
    auto linked = [&](const std::string& text) {
        return [=](const std::string& dir) {
            const std::string elsewhere = MakeTempDir("elsewhere");
            WriteFile(elsewhere + "/victim", "precious");
            fs::create_symlink(elsewhere + "/victim", dir + "/link.png");
            fs::create_symlink(elsewhere, dir + "/linked");
            // Reuses the function above for the script file and arguments, so a linked case
            // differs from a plain one only by the two links.
            return script(text)(dir);
        };
    };
    // The script on standard input, and the rest of the command line.
    auto piped = [](const std::string& args) {
        return [=](const std::string& dir) {
            WriteFile(dir + "/a.script", "9 close\n");
            // With a shell redirection, standard input is the script file itself, not a pipe. That
            // is how /dev/fd/0 or /dev/stdin can name the script in the cases below.
            return "--script - " + args + " < a.script";
        };
    };
    auto bigScript = [](const std::string& args) {
        return [=](const std::string& dir) {
            WriteFile(dir + "/big.script", "1 close\n");
            // Grows the file with zero bytes to 4194305, one more than the limit, without having
            // to write them all.
            fs::resize_file(dir + "/big.script", MaxScriptBytes + 1);
            return args;
        };
    };
    const Case cases[] = {
        {"a dump outside the output folder", script("1 down z\n3 state ../../x.json\n"), "a.script, line 2: 'state'"},
        {"an absolute picture path", script("3 shot /tmp/x.png\n"), "a.script, line 1: 'shot'"},
        {"a dump over the score file", script("1 down z\n2 up z\n9 state s.hsc\n"), "a.script, line 3: 's.hsc' would replace 's.hsc'"},
        {"a picture over the script", script("9 shot a.script\n"), "a.script, line 1: 'a.script' would replace 'a.script'"},
        {"a picture over the recording", script("9 shot r.txt\n", " --record r.txt"), "line 1: 'r.txt' would replace 'r.txt'"},
        {"a recording over the score file", script("9 close\n", " --record s.hsc"), "--record names the score file"},
        {"a recording over the script", script("9 close\n", " --record ./a.script"), "--record names the script"},
        {"the high scores over the script",
         [](const std::string& dir) {
             // Written out here because the shared function always adds "--scores s.hsc", and this
             // case needs another score file.
             WriteFile(dir + "/a.script", "9 close\n");
             return std::string("--script a.script --scores ./a.script");
         },
         "--scores names the script"},
        {"the high scores over a script read from standard input", piped("--scores /dev/fd/0"), "--scores names the script"},
        {"a recording over standard input by its name", piped("--scores s.hsc --record /dev/stdin"),
         "--record names the script"},
        {"a recording over standard input through /proc", piped("--scores s.hsc --record /proc/self/fd/0"),
         "--record names the script"},
        {"an empty script name", [](const std::string&) { return std::string("--script ''"); },
         "--script needs a value, not an empty one"},
        {"an empty recording name", script("9 close\n", " --record ''"), "--record needs a value, not an empty one"},
        {"an output folder that is not there", script("9 close\n", " --out nowhere"), "--out names no folder"},
        {"a picture through a link", linked("9 shot link.png\n"),
         "a.script, line 1: 'link.png' is a symbolic link, which the game never writes through"},
        {"a dump into a linked folder", linked("1 down z\n9 state linked/a.json\n"),
         "a.script, line 2: 'linked/a.json' goes through the symbolic link 'linked', which the game never writes "
         "through"},
        {"a recording onto a named pipe nobody reads",
         [&](const std::string& dir) {
             ::mkfifo((dir + "/p.fifo").c_str(), 0600);
             // Opening a pipe for writing waits until somebody reads it, so the kind of file has
             // to be found out before that.
             return script("9 close\n", " --record p.fifo")(dir);
         },
         "cannot write the recording 'p.fifo' (a named pipe, not a regular file"},
        {"a folder as the script",
         [](const std::string& dir) {
             fs::create_directory(dir + "/d");
             return std::string("--script d");
         },
         "cannot read script file 'd' (a folder, not a file)"},
        {"an endless device as the script", [](const std::string&) { return std::string("--script /dev/zero"); },
         "cannot read script file '/dev/zero' (a device, not a regular file)"},
        {"a script larger than the limit", bigScript("--script big.script"), "(larger than 4194304 bytes)"},
        {"a piped script larger than the limit", bigScript("--script - < big.script"),
         "cannot read script file '-' (larger than 4194304 bytes)"},
        {"a huge token", script("1 down " + std::string(50000, 'q') + "\n"), "a.script, line 1: longer than 1024"},
    };
    for (const Case& c : cases) {
        const std::string dir = MakeTempDir("refused");
        const std::string args = c.Args(dir);
        // Listed after Args has set the folder up, so that the files it made are not taken for
        // output.
        const auto before = Entries(dir);
        // Empty for the cases that make no "a.script"; the comparison at the end then holds as
        // long as none appears.
        const std::string scriptBefore = ReadFile(dir + "/a.script");
        // A pipe without a reader or an endless device could hold the program forever. After 20
        // seconds timeout ends it with 124, which fails the check for 2.
        BinaryRun r = RunBinary("cd " + dir + " && timeout 20", "--headless " + args);
        EXPECT_EQ(r.Code, 2) << c.Name << ": " << r.Output;
        EXPECT_NE(r.Output.find(c.Said), std::string::npos) << c.Name << ": " << r.Output;
        // The token of 50000 letters must not be repeated in the message.
        EXPECT_LT(r.Output.size(), 800u) << c.Name << ": a short message";
        EXPECT_EQ(Entries(dir), before) << c.Name << ": nothing written";
        EXPECT_EQ(ReadFile(dir + "/a.script"), scriptBefore) << c.Name;
    }
}

TEST(Outputs, ScriptFromAPipeOrStandardInputPlays) {
    const std::string dir = MakeTempDir("piped");
    WriteFile(dir + "/a.script", "5 state a.json\n6 close\n");
    // The second form, <(...), is bash syntax that a plain sh may not know, so the command runs
    // inside bash -c. The quote opened in the prefix is closed at the end of the arguments.
    for (const std::string& how : {std::string("--script - < a.script"), std::string("--script <(cat a.script)")}) {
        // Without this, the dump of the first round would satisfy the check in the second.
        fs::remove(dir + "/a.json");
        BinaryRun r = RunBinary("cd " + dir + " && bash -c '", "--headless " + how + " --scores s.hsc'");
        EXPECT_EQ(r.Code, 0) << how << ": " << r.Output;
        EXPECT_TRUE(fs::exists(dir + "/a.json")) << how;
    }
}

TEST(Outputs, HelpSaysTheDemoRunsForeverWithoutFrames) {
    BinaryRun r = RunBinary("", "--help");
    EXPECT_EQ(r.Code, 0);
    // The line break and the indent are part of the text looked for, so wrapping the help
    // differently fails here.
    EXPECT_NE(r.Output.find("without --frames N it runs\n                  forever"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("--out DIR"), std::string::npos) << r.Output;
}
