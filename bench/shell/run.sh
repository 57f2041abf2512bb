#!/usr/bin/env bash
# Writes the screenshots of docs/screenshots (a real parking run and house run
# of three demo accounts against the demo site on 127.0.0.1) and runs the shell
# benchmark, both under Xvfb (or on $DISPLAY when one is set).
#   bench/shell/run.sh [BUILD_DIR]          (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
if [[ -z "${DISPLAY:-}" ]]; then
  cmake --build "$build" --target shell_bench shell_screenshots stats_screenshot vantuo-demosite vantuo-cli
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb

work=$(mktemp -d)
site_pid=""
cleanup() {
  [[ -n "$site_pid" ]] && kill "$site_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/src/demosite/vantuo-demosite" --port 0 --accounts 3 >"$work/site.txt" &
site_pid=$!
for _ in $(seq 50); do [[ $(wc -l <"$work/site.txt") -ge 4 ]] && break; sleep 0.1; done
root=$(head -n 1 "$work/site.txt")
mkdir -p "$work/data"
tail -n +2 "$work/site.txt" | while IFS= read -r account; do
  "$build/src/cli/vantuo-cli" --data-dir "$work/data" accounts add "${account%%:*}" "${account#*:}"
done
"$build/bench/shell/shell_screenshots" docs/screenshots --site "$root" --data-dir "$work/data"
"$build/bench/shell/stats_screenshot" docs/screenshots
echo "screenshots written to docs/screenshots"

"$build/bench/shell/shell_bench"
