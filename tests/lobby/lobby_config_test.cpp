// korrivan-lobby's settings from its file and command line, and the relay's secret file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "lobby/lobby_config.h"
#include "support/test_support.h"

namespace {

// The stream is a temporary that closes at the end of its statement, so the text is on file before
// chmod, which matters for mode 0400. Setting the mode explicitly also keeps the umask out of the
// result. It returns void because ASSERT_EQ needs that.
void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

TEST(LobbyConfig, SettingsComeFromTheFileAndTheCommandLineWins) {
    const std::string dir = MakeTempDir("config");
    WriteFile(dir + "/lobby.conf",
              "# a comment\n\n  port = 7800\nturn = [2001:db8::5]:3479\nturn-secret-file = /etc/secret\n"
              "max-hosts = 500\nlookup-interval-ms = 3000\n",
              0644);
    LobbyOptions o;
    std::string error;
    // --port stands before --config here and still beats the file's 7800, so the command line wins
    // by rank and not by coming last. The settings given only in the file must come through beside
    // it.
    ASSERT_TRUE(ParseLobbyOptions({"--port", "7900", "--config", dir + "/lobby.conf", "--max-hosts-per-address", "4"}, o,
                                  error))
        << error;
    EXPECT_EQ(o.Port, 7900);
    // The brackets only separate the IPv6 address from its port and are not part of the host.
    EXPECT_EQ(o.TurnHost, "2001:db8::5");
    EXPECT_EQ(o.TurnPort, 3479);
    EXPECT_EQ(o.TurnSecretFile, "/etc/secret");
    EXPECT_EQ(o.Limits.MaxHosts, 500u);
    EXPECT_EQ(o.Limits.MaxHostsPerAddress, 4u);
    EXPECT_EQ(o.Limits.LookupIntervalMs, 3000u);
}

TEST(LobbyConfig, AWrongSettingIsOneMessageNamingIt) {
    const std::string dir = MakeTempDir("wrong");
    // The unknown setting is on the second line, which the expected "bad.conf:2" points to.
    WriteFile(dir + "/bad.conf", "port = 7700\nlookups = 9\n", 0644);
    const struct {
        // Says is a part of the expected message, not all of it. The row with a space in the host
        // also passes a secret file, so the missing partner can't be the reason for its refusal.
        // The row without a port passes none, so the malformed target has to be reported first.
        std::vector<std::string> Args;
        const char* Says;
    } cases[] = {
        {{"--port", "70000"}, "port must be a whole number from 0 to 65535"},
        {{"--port", "77x"}, "port must be"},
        {{"--port"}, "--port needs a value"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--turn", "relay.example.net"}, "turn must be HOST:PORT"},
        {{"--turn", "a b:3478", "--turn-secret-file", "f"}, "turn must be HOST:PORT"},
        {{"--turn", "relay.example.net:3478"}, "--turn and --turn-secret-file go together"},
        {{"--lookup-burst", "0"}, "lookup-burst must be"},
        {{"--config", dir + "/bad.conf"}, "bad.conf:2: unknown setting 'lookups'"},
        {{"--config", dir + "/none.conf"}, "cannot read the configuration"},
    };
    for (const auto& c : cases) {
        LobbyOptions o;
        std::string error;
        EXPECT_FALSE(ParseLobbyOptions(c.Args, o, error)) << c.Says;
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    }
}

TEST(LobbyConfig, TheRelaysSecretIsReadOnlyFromAFileNoOneElseMayRead) {
    const std::string dir = MakeTempDir("secret");
    const std::string secret = "a-long-shared-secret";
    // A single newline is within the 1 to 4096 bytes allowed, so it gets past the size check and
    // fails only once the newline is taken off. 5000 bytes fail on size.
    const struct {
        const char* Name;
        std::string Text;
        mode_t Mode;
        const char* Says;  // nullptr: read
    } cases[] = {
        {"private", secret + "\n", 0600, nullptr},
        {"read-only", secret, 0400, nullptr},
        {"readable by the group", secret, 0640, "chmod 600"},
        {"readable by all", secret, 0644, "chmod 600"},
        {"empty", "", 0600, "must hold 1 to 4096 bytes"},
        {"only a newline", "\n", 0600, "holds no secret"},
        {"too long", std::string(5000, 's'), 0600, "must hold 1 to 4096 bytes"},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.Name;
        WriteFile(path, c.Text, c.Mode);
        // The starting text shows whether a refused file leaves the output alone.
        std::string read = "untouched", error;
        const bool ok = ReadTurnSecret(path, read, error);
        EXPECT_EQ(ok, c.Says == nullptr) << c.Name << ": " << error;
        // The first row's file ends in a newline and the second's does not, yet both must give the
        // same secret: the line end is not part of it.
        EXPECT_EQ(read, ok ? secret : "untouched") << c.Name;
        if (c.Says) {
            EXPECT_NE(error.find(c.Says), std::string::npos) << c.Name << ": " << error;
        }
        EXPECT_EQ(error.find(secret), std::string::npos) << c.Name << ": the error quotes the secret";
    }
    std::string read, error;
    // A directory can be opened for reading on Linux, so it needs a refusal of its own, distinct
    // from a missing file.
    EXPECT_FALSE(ReadTurnSecret(dir, read, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(ReadTurnSecret(dir + "/missing", read, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

}  // namespace
