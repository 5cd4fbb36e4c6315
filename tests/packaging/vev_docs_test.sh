#!/usr/bin/env bash
# The manual page vev(1) names every command vev --help lists, both pages render without
# warnings, and the bash completion offers the commands and a command's options.
#   vev_docs_test.sh VEV DATA_DIR
set -euo pipefail
vev="$1" data="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

commands=$("$vev" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p')
[[ -n "$commands" ]] || fail "vev --help lists no command"
for command in $commands; do
  grep -q "^\.B vev ${command//-/\\\\-}\b" "$data/man/vev.1" || fail "vev.1 lacks vev $command"
done

if command -v groff >/dev/null 2>&1; then
  for page in vev veltrax; do
    warnings=$(groff -man -ww -z "$data/man/$page.1" 2>&1)
    [[ -z "$warnings" ]] || fail "$page.1: $warnings"
  done
fi

# The completion with the built vev first on the path.
result=$(PATH="$(dirname "$vev"):$PATH" bash -c '
  source "$1"
  complete_words() {
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _vev; echo "${COMPREPLY[*]}"
  }
  complete_words vev li
  complete_words vev edit b.vev 1 --ti
' _ "$data/completion/vev.bash")
[[ "$result" == $'list\n--title' ]] || fail "the completion offered: $result"

((failures == 0))
