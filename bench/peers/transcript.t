The benchmark's transcript of 100 commands, as cram runs it: a fresh home laid
out like the suite's (lib.sh), `rook` the tool under test, each command's
standard output and standard error together checked against its lines. The
benchmark writes the generated commands in place of the line COMMANDS.

  $ . "$TESTDIR/lib.sh" && make_home && cd "$home"
  $ export HOME=$home ROOK=$slashed LIVE="$slashed live"
  $ rook() { "$tool" "$@"; }
COMMANDS
  $ cd / && drop_home
