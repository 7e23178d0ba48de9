golden_cleanup_session_empty: `rook cleanup-session` in a fresh home.

  $ . "$TESTDIR/../lib.sh" && make_home
  $ tool_run cleanup-session
  $ expect_code cleanup_session_empty
  $ drop_home
