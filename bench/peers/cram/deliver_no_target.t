golden_deliver_no_target: a line delivered to a rook that does not exist.

  $ . "$TESTDIR/../lib.sh" && make_home
  $ pipeline_run "echo 'msg' | $slashed deliver nosuchid fromid"
  $ expect_code deliver_no_target
  $ expect_marker NO_PERCH:nosuchid
  $ drop_home
