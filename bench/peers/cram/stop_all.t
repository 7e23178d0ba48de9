golden_stop_all: `rook stop --all` in a fresh home.

  $ . "$TESTDIR/../lib.sh" && make_home
  $ tool_run stop --all
  $ expect_code stop_all
  $ drop_home
