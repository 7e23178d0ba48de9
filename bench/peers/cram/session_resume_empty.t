golden_session_resume_empty: `rook session-resume` in a fresh home.

  $ . "$TESTDIR/../lib.sh" && make_home
  $ tool_run session-resume
  $ expect_code session_resume_empty
  $ drop_home
