#!/usr/bin/env bash
# The bash completion of vantuo-cli against the program itself: it offers
# exactly the commands "vantuo-cli --help" lists, each of which has its own
# help, and completes sub-commands and options where they stand.
#   completion_test.sh COMPLETION_FILE VANTUO_CLI
set -uo pipefail
completion=$1
program=$2
failed=0

# What bash-completion's helpers do, enough for the function under test.
_init_completion() {
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
}
_filedir() { COMPREPLY=(FOLDERS); }
compopt() { :; }
# shellcheck source=/dev/null
source "$completion"

expect() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _vantuo_cli
  if [[ "${COMPREPLY[*]}" != "$expected" ]]; then
    echo "completing '$*': '${COMPREPLY[*]}', expected '$expected'" >&2
    failed=1
  fi
}

listed=$("$program" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' | sort -u | tr '\n' ' ')
COMP_WORDS=(vantuo-cli "")
COMP_CWORD=1
_vantuo_cli
offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u | tr '\n' ' ')
[[ $listed == "$offered" ]] || { echo "commands listed: $listed; offered: $offered" >&2; failed=1; }
for command in $offered; do
  "$program" "$command" --help >/dev/null || { echo "$command --help failed" >&2; failed=1; }
done

expect "--data-dir --demo" vantuo-cli --d
expect "install" vantuo-cli --data-dir /x service ins
expect "--name" vantuo-cli service install --n
expect "text tsv" vantuo-cli --log-format ""
expect "FOLDERS" vantuo-cli --data-dir ""
expect "slave" vantuo-cli list sl
expect "list" vantuo-cli list bite l
expect "--once" vantuo-cli --demo run --on
expect "passwd" vantuo-cli accounts pa
expect "--password-stdin" vantuo-cli accounts add a@b.c --password-
expect "park" vantuo-cli parking --manual pa
expect "site/root=" vantuo-cli --set site/ro
exit $failed
