golden_stop_nonexistent: `rook stop` of a rook that does not exist.

  $ . "$TESTDIR/../lib.sh" && make_home
  $ tool_run stop nosuchid
  $ expect_code stop_nonexistent
  $ expect_marker STOPPED:nosuchid
  $ drop_home
