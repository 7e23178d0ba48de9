// The golden suite: the nine scenarios that check the rook tool against its
// recorded results, and their registry. What they stand on is in fixture/.
#include "golden_rook.hpp"

#include <system_error>

namespace golden {

// ---- Scenarios -------------------------------------------------------------------
//
// Each scenario makes its own sandbox home, runs the tool, and checks in a fixed
// order; the first failed check ends it. The registry below records where each
// scenario's name stands: the line after its *_line constant, column 6.

namespace {

constexpr unsigned golden_list_empty_line = __LINE__ + 1;
void golden_list_empty() {
    const sandbox home = sandbox_home();
    const run_result result = run_rook(home.path(), {"list"});
    runner::assert_eq(result.exit_code(), golden_exit_code("list_empty"),
                      "exit code mismatch for list_empty");
    runner::assert_eq(result.out, golden_stdout("list_empty"));
    assert_contains(decoded(result.err), "No rooks.",
                    "list_empty stderr should contain 'No rooks.', got: ");
}

constexpr unsigned golden_unknown_cmd_line = __LINE__ + 1;
void golden_unknown_cmd() {
    const sandbox home = sandbox_home();
    const run_result result = run_rook(home.path(), {"foobar"});
    runner::assert_eq(result.exit_code(), golden_exit_code("unknown_cmd"),
                      "exit code mismatch for unknown_cmd");
    const std::string err = decoded(result.err);
    assert_contains(err, "foobar", "unknown_cmd stderr should mention 'foobar', got: ");
    assert_contains(err, "Usage:", "unknown_cmd stderr should contain 'Usage:', got: ");
}

constexpr unsigned golden_stop_nonexistent_line = __LINE__ + 1;
void golden_stop_nonexistent() {
    const sandbox home = sandbox_home();
    const run_result result = run_rook(home.path(), {"stop", "nosuchid"});
    runner::assert_eq(result.exit_code(), golden_exit_code("stop_nonexistent"),
                      "exit code mismatch for stop_nonexistent");
    assert_contains(decoded(result.err), "STOPPED:nosuchid",
                    "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ");
}

constexpr unsigned golden_cleanup_session_empty_line = __LINE__ + 1;
void golden_cleanup_session_empty() {
    const sandbox home = sandbox_home();
    const run_result result = run_rook(home.path(), {"cleanup-session"});
    runner::assert_eq(result.exit_code(), golden_exit_code("cleanup_session_empty"),
                      "exit code mismatch for cleanup_session_empty");
}

constexpr unsigned golden_session_resume_empty_line = __LINE__ + 1;
void golden_session_resume_empty() {
    const sandbox home = sandbox_home();
    const run_result result = run_rook(home.path(), {"session-resume"});
    runner::assert_eq(result.exit_code(), golden_exit_code("session_resume_empty"),
                      "exit code mismatch for session_resume_empty");
}

constexpr unsigned golden_setup_line = __LINE__ + 1;
void golden_setup() {
    const sandbox home = sandbox_home();
    const run_result result = run_rook(home.path(), {"setup", "testid"});
    runner::assert_eq(result.exit_code(), golden_exit_code("setup"),
                      "exit code mismatch for setup");
    assert_contains(decoded(result.err), "READY:testid",
                    "setup stderr should contain 'READY:testid', got: ");
    std::error_code unreadable;  // an entry whose metadata cannot be read does not exist
    runner::assert_that(
        fs::exists(home.path() / ".claude/hollowtree/rookery/testid/ready", unreadable),
        R"(home.path().join(".claude/hollowtree/rookery/testid/ready").exists())");
}

constexpr unsigned golden_deliver_line = __LINE__ + 1;
void golden_deliver() {
    const sandbox home = sandbox_home();
    // The set-up run only prepares the receiver; its result is not judged.
    run_step(rook_command(home.path()).arg("setup").arg("recvr"), "setup recvr failed");
    const run_result result =
        run_step(shell_pipeline(home.path(), "echo 'hello world' | ", " deliver recvr senderid"),
                 "deliver failed");
    runner::assert_eq(result.exit_code(), golden_exit_code("deliver"),
                      "exit code mismatch for deliver");
    assert_contains(decoded(result.err), "SENT:recvr",
                    "deliver stderr should contain 'SENT:recvr', got: ");
    try {
        rook_command(home.path()).arg("stop").arg("recvr").run();
    } catch (const std::system_error&) {
        // Stopping the receiver is tidying up; it never changes the scenario's result.
    }
}

constexpr unsigned golden_deliver_no_target_line = __LINE__ + 1;
void golden_deliver_no_target() {
    const sandbox home = sandbox_home();
    const run_result result =
        run_step(shell_pipeline(home.path(), "echo 'msg' | ", " deliver nosuchid fromid"),
                 "deliver_no_target failed");
    runner::assert_eq(result.exit_code(), golden_exit_code("deliver_no_target"),
                      "exit code mismatch for deliver_no_target");
    assert_contains(decoded(result.err), "NO_PERCH:nosuchid",
                    "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: ");
}

constexpr unsigned golden_stop_all_line = __LINE__ + 1;
void golden_stop_all() {
    const sandbox home = sandbox_home();
    const run_result result = run_rook(home.path(), {"stop", "--all"});
    runner::assert_eq(result.exit_code(), golden_exit_code("stop_all"),
                      "exit code mismatch for stop_all");
}

}  // namespace
}  // namespace golden

// ---- Registry --------------------------------------------------------------------

namespace {

runner::test_entry scenario(std::string name, unsigned line, void (*function)()) {
    runner::test_description desc;
    // Every scenario is defined as "void <name>() {", so its name starts in column 6.
    constexpr unsigned name_column = 6;
    desc.end_col = name_column + static_cast<unsigned>(name.size());
    desc.name = std::move(name);
    desc.source_path = "tests/golden_rook.cpp";
    desc.start_line = line;
    desc.start_col = name_column;
    desc.end_line = line;
    desc.kind = runner::test_kind::integration;
    return {std::move(desc), runner::wrap(function)};
}

}  // namespace

runner::test_registry golden_registry() {
    using namespace golden;
    return {
        scenario("golden_cleanup_session_empty", golden_cleanup_session_empty_line,
                 golden_cleanup_session_empty),
        scenario("golden_deliver", golden_deliver_line, golden_deliver),
        scenario("golden_deliver_no_target", golden_deliver_no_target_line,
                 golden_deliver_no_target),
        scenario("golden_list_empty", golden_list_empty_line, golden_list_empty),
        scenario("golden_session_resume_empty", golden_session_resume_empty_line,
                 golden_session_resume_empty),
        scenario("golden_setup", golden_setup_line, golden_setup),
        scenario("golden_stop_all", golden_stop_all_line, golden_stop_all),
        scenario("golden_stop_nonexistent", golden_stop_nonexistent_line, golden_stop_nonexistent),
        scenario("golden_unknown_cmd", golden_unknown_cmd_line, golden_unknown_cmd),
    };
}
