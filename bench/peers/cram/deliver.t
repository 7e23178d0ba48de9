golden_deliver: a line delivered through `bash -c` to a rook set up before it.

  $ . "$TESTDIR/../lib.sh" && make_home
  $ tool_run setup recvr
  $ pipeline_run "echo 'hello world' | $slashed deliver recvr senderid"
  $ expect_code deliver
  $ expect_marker SENT:recvr
  $ tool_run stop recvr
  $ drop_home
