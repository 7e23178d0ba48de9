golden_setup: `rook setup testid` in a fresh home.

  $ . "$TESTDIR/../lib.sh" && make_home
  $ tool_run setup testid
  $ expect_code setup
  $ expect_marker READY:testid
  $ expect_exists .claude/hollowtree/rookery/testid/ready
  $ drop_home
