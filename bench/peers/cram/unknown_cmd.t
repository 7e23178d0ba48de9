golden_unknown_cmd: a command the tool does not know.

  $ . "$TESTDIR/../lib.sh" && make_home
  $ tool_run foobar
  $ expect_code unknown_cmd
  $ expect_marker foobar
  $ expect_marker Usage:
  $ drop_home
