#!/usr/bin/env bash
# Peak resident memory of ovix-cli --batch --jobs N on 8 MB of good cameras and on 8 MB of wrong
# lines ("1", a message each), and whether --jobs 256 runs under a 30,000 KiB address-space limit.
# Usage: bench/jobs_memory.sh [OVIX_CLI]
set -uo pipefail  # ovix-cli exits 1 on the wrong lines
cli=${1:-build/ovix-cli}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
{ yes '0 0 10 0 0 0 0 1 0' || true; } | head -c 8000000 > "$data/good.txt"
{ yes '1' || true; } | head -c 8000000 > "$data/bad.txt"
for jobs in 1 8 64 256; do
  good=$(/usr/bin/time -f %M "$cli" --jobs "$jobs" --batch "$data/good.txt" 2>&1 >/dev/null | tail -1)
  bad=$(/usr/bin/time -f %M "$cli" --jobs "$jobs" --batch "$data/bad.txt" 2>&1 >/dev/null | tail -1)
  echo "--jobs $jobs: peak $good KiB on good lines, $bad KiB on wrong lines"
done
( ulimit -v 30000; exec "$cli" --jobs 256 --batch "$data/bad.txt" ) > "$data/out" 2> "$data/err"
status=$?
echo "ulimit -v 30000, --jobs 256: status $status, $(wc -l < "$data/err") message lines, other than 'line N':"
grep -v ': line ' "$data/err" || true
