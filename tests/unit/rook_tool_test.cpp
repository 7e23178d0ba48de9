// The stand-in tool beyond what the golden scenarios look at: its state under
// $HOME/.claude/hollowtree, and ids that must never reach outside the rookery.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "golden_rook.hpp"

namespace {

namespace fs = std::filesystem;

class RookTool : public ::testing::Test {
  protected:
    golden::run_result rook(std::initializer_list<std::string> args,
                            const std::string& input = "") const {
        if (input.empty()) {
            golden::tool_command command(golden::rook_binary().native());
            for (const auto& a : args) command.arg(a);
            return with_home(command).run();
        }
        // Standard input of a run is always empty; a message comes through a pipe.
        std::string line = "printf %s " + golden::shell_word(input) + " | " +
                           golden::shell_word(golden::rook_binary().native());
        for (const auto& a : args) line += " " + golden::shell_word(a);
        return with_home(golden::tool_command("bash").arg("-c").arg(line)).run();
    }

    golden::tool_command with_home(golden::tool_command command) const {
        command.env("HOME", home_.path().native());
        return command;
    }

    fs::path hollowtree() const { return home_.path() / ".claude/hollowtree"; }

    static std::string text(const runner::bytes& b) { return std::string(b.begin(), b.end()); }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    golden::sandbox home_ = golden::sandbox::create_in(fs::temp_directory_path());
};

TEST_F(RookTool, SetupDeliverListAndStopKeepTheirStateInTheRookery) {
    EXPECT_EQ(rook({"setup", "b"}).exit_code(), 0);
    EXPECT_EQ(rook({"setup", "a"}).exit_code(), 0);
    EXPECT_TRUE(fs::exists(hollowtree() / "rookery/a/ready"));

    const golden::run_result sent = rook({"deliver", "a", "sender"}, "first\n");
    EXPECT_EQ(sent.exit_code(), 0);
    EXPECT_EQ(text(sent.err), "SENT:a\n");
    rook({"deliver", "a", "other"}, "second");
    EXPECT_EQ(read(hollowtree() / "rookery/a/inbox"), "from sender\nfirst\nfrom other\nsecond\n");

    const golden::run_result listed = rook({"list"});
    EXPECT_EQ(text(listed.out), "a\nb\n");
    EXPECT_EQ(text(listed.err), "");

    const golden::run_result stopped = rook({"stop", "a"});
    EXPECT_EQ(text(stopped.err), "STOPPED:a\n");
    EXPECT_FALSE(fs::exists(hollowtree() / "rookery/a"));

    const golden::run_result all = rook({"stop", "--all"});
    EXPECT_EQ(text(all.err), "STOPPED:b\nSTOPPED:all\n");
    EXPECT_TRUE(fs::is_empty(hollowtree() / "rookery"));
    EXPECT_EQ(text(rook({"list"}).err), "No rooks.\n");
}

TEST_F(RookTool, SessionCommandsResumeSetUpIdsAndEmptyTheSessionState) {
    EXPECT_EQ(text(rook({"session-resume"}).err), "Nothing to resume.\n");
    rook({"setup", "x"});
    EXPECT_EQ(text(rook({"session-resume"}).err), "RESUMED:x\n");
    EXPECT_EQ(read(hollowtree() / "status/x"), "resumed\n");
    std::ofstream(hollowtree() / "pulses/beat") << "1";

    const golden::run_result cleaned = rook({"cleanup-session"});
    EXPECT_EQ(cleaned.exit_code(), 0);
    EXPECT_EQ(text(cleaned.err), "CLEANED:2\n");
    EXPECT_TRUE(fs::is_empty(hollowtree() / "status"));
    EXPECT_TRUE(fs::is_empty(hollowtree() / "pulses"));
    EXPECT_TRUE(fs::exists(hollowtree() / "rookery/x/ready"));
}

TEST_F(RookTool, IdsThatWouldReachOutsideTheRookeryAreRefused) {
    std::ofstream(home_.path() / "keep") << "keep";
    for (const std::string id : {"", ".", "..", "../..", "a/b", "/tmp"}) {
        for (const auto& run : {rook({"setup", id}), rook({"stop", id}),
                                rook({"deliver", "x", id}, "m"), rook({"deliver", id, "x"}, "m")}) {
            EXPECT_EQ(run.exit_code(), 2) << "id '" << id << "'";
            EXPECT_NE(text(run.err).find("invalid id"), std::string::npos) << text(run.err);
        }
    }
    EXPECT_TRUE(fs::exists(home_.path() / "keep"));
    EXPECT_TRUE(fs::exists(hollowtree() / "rookery"));
    EXPECT_FALSE(fs::exists(hollowtree() / "rookery/a"));
}

TEST_F(RookTool, WrongCommandLinesExitTwoWithTheUsageText) {
    for (const auto& run : {rook({}), rook({"foobar"}), rook({"setup"}), rook({"list", "extra"}),
                            rook({"deliver", "a"})}) {
        EXPECT_EQ(run.exit_code(), 2);
        EXPECT_NE(text(run.err).find("\nUsage: rook"), std::string::npos) << text(run.err);
    }
    EXPECT_EQ(text(rook({"foobar"}).err).rfind("rook: unknown command 'foobar'\nUsage:", 0), 0u);
}

TEST_F(RookTool, DeliveryToAnIdNeverSetUpIsRefusedWithStatusThree) {
    const golden::run_result r = rook({"deliver", "ghost", "from"}, "msg\n");
    EXPECT_EQ(r.exit_code(), 3);
    EXPECT_EQ(text(r.err), "NO_PERCH:ghost\n");
    EXPECT_FALSE(fs::exists(hollowtree() / "rookery/ghost"));
}

TEST_F(RookTool, WithoutAHomeItFailsWithStatusOne) {
    const golden::run_result r =
        golden::tool_command(golden::rook_binary().native()).arg("list").env("HOME", "").run();
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(text(r.err), "rook: HOME is not set\n");
}

}  // namespace
