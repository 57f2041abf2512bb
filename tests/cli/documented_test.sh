#!/usr/bin/env bash
# The man page and the bash completion against the program itself: every
# command "vantuo-cli --help" lists stands in the man page, and every setting
# "vantuo-cli config init" writes stands in both.
#   documented_test.sh MAN_PAGE COMPLETION_FILE VANTUO_CLI
set -uo pipefail
page=$1
completion=$2
program=$3
failed=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for command in $("$program" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' | sort -u); do
  grep -q -F ".B ${command//-/\\-}" "$page" || { echo "man page: no command $command" >&2; failed=1; }
done

"$program" --data-dir "$scratch/data" config init >/dev/null 2>&1
keys=$(awk '/^\[[a-z_]+\]$/ { group = substr($0, 2, length($0) - 2) }
            /^;?[a-z_]+=/ { sub(/^;/, ""); sub(/=.*/, ""); print group "/" $0 }' "$scratch/data/vantuo.ini")
[[ $(wc -w <<<"$keys") -ge 15 ]] || { echo "config init wrote too few keys: $keys" >&2; failed=1; }
for key in $keys; do
  grep -q -F "$key" "$page" || { echo "man page: no setting $key" >&2; failed=1; }
  grep -q -F "$key" "$completion" || { echo "completion: no setting $key" >&2; failed=1; }
done
exit $failed
