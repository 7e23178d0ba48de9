golden_list_empty: `rook list` in a home with no rooks.

  $ . "$TESTDIR/../lib.sh" && make_home
  $ tool_run list
  $ expect_code list_empty
  $ expect_stdout list_empty
  $ expect_marker "No rooks."
  $ drop_home
