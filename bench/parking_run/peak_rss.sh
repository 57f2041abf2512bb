#!/usr/bin/env bash
# Peak resident memory of vantuo-cli through one automatic parking run of 30
# demo accounts at pause scale 0, against vantuo-demosite on loopback: the
# process and every process it started (a script helper of older builds),
# summed, sampled every 10 ms.
#   bench/parking_run/peak_rss.sh [BUILD_DIR]      (default: build)
# Last line: "peak_rss_mb M samples N".
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'kill "$site_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/src/demosite/vantuo-demosite" --port 0 --seed 7 --accounts 30 >"$work/site" 2>&1 &
site_pid=$!
for _ in $(seq 100); do [[ $(wc -l <"$work/site") -ge 31 ]] && break; sleep 0.1; done
root=$(head -1 "$work/site")
tail -n +2 "$work/site" | while IFS=: read -r email password; do
  "$build/src/cli/vantuo-cli" --data-dir "$work/data" accounts add "$email" "$password" >/dev/null
done

rss_kb() {  # VmRSS of a process and its descendants, in kB
  local total=0 pid kb
  for pid in "$1" $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    kb=$(awk '/^VmRSS:/ {print $2}' /proc/"$pid"/status 2>/dev/null || true)
    total=$((total + ${kb:-0}))  # a process that has just ended counts nothing
  done
  echo "$total"
}

"$build/src/cli/vantuo-cli" --data-dir "$work/data" --site "$root" --pause-scale 0 parking >"$work/run.log" 2>&1 &
cli_pid=$!
peak=0
samples=0
while kill -0 "$cli_pid" 2>/dev/null; do
  now=$(rss_kb "$cli_pid")
  ((now > peak)) && peak=$now
  samples=$((samples + 1))
  sleep 0.01
done
wait "$cli_pid"
echo "accounts $(grep -c . <(tail -n +2 "$work/site")), run log $(wc -l <"$work/run.log") lines"
awk -v kb="$peak" -v n="$samples" 'BEGIN { printf "peak_rss_mb %.1f samples %d\n", kb / 1024, n }'
