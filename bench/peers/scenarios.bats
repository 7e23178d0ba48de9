#!/usr/bin/env bats
# The nine scenarios for bats: each test in a fresh sandbox home (made by setup,
# removed by teardown), the tool runs of its scenario, and its checks against the
# golden files; any check that fails ends the test.

setup() {
    source "$BATS_TEST_DIRNAME/lib.sh"
    make_home
}

teardown() {
    drop_home
}

@test "golden_setup" {
    tool_run setup testid
    expect_code setup
    expect_marker READY:testid
    expect_exists .claude/hollowtree/rookery/testid/ready
}

@test "golden_deliver" {
    tool_run setup recvr
    pipeline_run "echo 'hello world' | $slashed deliver recvr senderid"
    expect_code deliver
    expect_marker SENT:recvr
    tool_run stop recvr
}

@test "golden_deliver_no_target" {
    pipeline_run "echo 'msg' | $slashed deliver nosuchid fromid"
    expect_code deliver_no_target
    expect_marker NO_PERCH:nosuchid
}

@test "golden_list_empty" {
    tool_run list
    expect_code list_empty
    expect_stdout list_empty
    expect_marker "No rooks."
}

@test "golden_session_resume_empty" {
    tool_run session-resume
    expect_code session_resume_empty
}

@test "golden_cleanup_session_empty" {
    tool_run cleanup-session
    expect_code cleanup_session_empty
}

@test "golden_stop_all" {
    tool_run stop --all
    expect_code stop_all
}

@test "golden_stop_nonexistent" {
    tool_run stop nosuchid
    expect_code stop_nonexistent
    expect_marker STOPPED:nosuchid
}

@test "golden_unknown_cmd" {
    tool_run foobar
    expect_code unknown_cmd
    expect_marker foobar
    expect_marker Usage:
}
