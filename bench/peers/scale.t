A generated scale case: `rook setup ID` and `rook list` in a fresh home; the
benchmark writes one such file a case, ID replaced by the case's id.

  $ . "$TESTDIR/../lib.sh" && make_home
  $ HOME=$home ROOK=$slashed LIVE="$slashed live" "$tool" setup ID >/dev/null 2>&1
  $ HOME=$home ROOK=$slashed LIVE="$slashed live" "$tool" list 2>/dev/null
  ID
  $ drop_home
