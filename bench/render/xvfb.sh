# Sourced by the render benchmarks: start_xvfb WIDTHxHEIGHT FOLDER starts an Xvfb of the
# script's own, on a display Xvfb picks itself (-displayfd, so two runs never take the same),
# and sets display (":N") and xvfb (its pid). The caller's EXIT trap kills it; bench_setup
# WIDTHxHEIGHT makes that trap, a work folder of the script's own (work) and the Xvfb.
start_xvfb() {
  local said=$2/xvfb-display
  Xvfb -displayfd 3 -noreset -screen 0 "$1x24" -nolisten tcp 3>"$said" >/dev/null 2>&1 & xvfb=$!
  for _ in $(seq 200); do
    [ -s "$said" ] && break
    kill -0 $xvfb 2>/dev/null || { echo "Xvfb did not start" >&2; return 1; }
    sleep 0.05
  done
  [ -s "$said" ] || { echo "Xvfb named no display in 10 s" >&2; return 1; }
  display=:$(head -n1 "$said")
}

bench_setup() {
  work=$(mktemp -d)
  xvfb=
  trap '[ -z "$xvfb" ] || kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
  start_xvfb "$1" "$work"
}
