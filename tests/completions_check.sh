#!/usr/bin/env bash
# Loads each of dishpoint's completion scripts, as the build wrote them,
# into its shell and completes a few words as a user would type them:
# `--fre` to --frequency, a file after -e, --horizon= and -s, a value of
# --format. Bash runs with Debian's bash-completion, zsh with compinit
# through a pseudo-terminal (zpty), fish through `complete -C`.
#
#   tests/completions_check.sh COMPLETIONS_DIR WORK
#
# A missing shell fails the check with a line beginning "completions check
# skipped:", which the suite counts as skipped unless the comparisons are
# required (LOOKANGLE_REQUIRE_COMPARISONS).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 COMPLETIONS_DIR WORK" >&2
  exit 2
fi
scripts=$(cd "$1" && pwd)
work=$2
rm -rf "$work"
mkdir -p "$work/files"
bash_completion=/usr/share/bash-completion/bash_completion

missing=()
[ -f "$bash_completion" ] || missing+=("bash-completion")
command -v zsh >/dev/null || missing+=("zsh")
command -v fish >/dev/null || missing+=("fish")
if [ ${#missing[@]} -gt 0 ]; then
  echo "completions check skipped: ${missing[*]} missing (Debian: apt-get install ${missing[*]})"
  exit 1
fi

# A file for the file-taking options to find.
cd "$work/files"
touch geo-sample.tle

failures=0
# expect SHELL TYPED GOT WANTED
expect() {
  if [ "$3" != "$4" ]; then
    echo "$1: 'dishpoint $2' completes to '$3', not '$4'" >&2
    failures=$((failures + 1))
  else
    echo "$1: 'dishpoint $2' completes to '$3'"
  fi
}

# Bash: the words of the line as the shell splits them, the completion
# function called as `complete -F` calls it.
bash_complete() {
  bash --norc --noprofile -c '
    source "$1" && source "$2" || exit 1
    read -ra COMP_WORDS <<<"$3"
    COMP_LINE=$3 COMP_POINT=${#3} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _dishpoint dishpoint "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}" 2>/dev/null
    printf "%s\n" "${COMPREPLY[*]}"' bash "$bash_completion" "$scripts/dishpoint" "dishpoint $1"
}
expect bash "--fre" "$(bash_complete --fre)" "--frequency="
expect bash "-e geo" "$(bash_complete '-e geo')" "geo-sample.tle"
expect bash "--horizon=geo" "$(bash_complete '--horizon=geo')" "geo-sample.tle"
expect bash "-s geo" "$(bash_complete '-s geo')" "geo-sample.tle"
expect bash "--format=j" "$(bash_complete '--format=j')" "json"

# Zsh: an interactive shell on a pseudo-terminal, the script found on
# fpath by compinit; the line typed, two tabs (the first may only list
# the matches), then Enter runs a stand-in `dishpoint` that prints its
# arguments between markers the typed text does not hold.
zsh_complete() {
  zsh -f -c '
    zmodload zsh/zpty || exit 1
    zpty -b z zsh -f -i
    zpty -w z "PS1=\"%% \"; fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D; dishpoint() { print -r -- \"GO\"\"T<\$*>\" }"
    zpty -w -n z "dishpoint $2"$'"'"'\t\t\n'"'"'
    out=""
    for i in {1..100}; do
      zpty -r -t z line && out+=$line
      [[ $out == *"GOT<"*">"* ]] && break
      sleep 0.05
    done
    zpty -d z
    out=${out##*GOT<}
    print -r -- ${out%%>*}' zsh "$scripts" "$1"
}
expect zsh "--fre" "$(zsh_complete --fre)" "--frequency"
expect zsh "-e geo" "$(zsh_complete '-e geo')" "-e geo-sample.tle"
expect zsh "--format=j" "$(zsh_complete '--format=j')" "--format=json"

# Fish: `complete -C` prints each candidate and its description.
fish_complete() {
  # shellcheck disable=SC2016 # fish expands $argv itself
  fish --no-config -c 'source $argv[1]; complete -C "dishpoint $argv[2]"' "$scripts/dishpoint.fish" "$1" |
    cut -f1 | paste -sd' '
}
expect fish "--fre" "$(fish_complete --fre)" "--frequency"
expect fish "-e geo" "$(fish_complete '-e geo')" "geo-sample.tle"
expect fish "--format=j" "$(fish_complete '--format=j')" "--format=json"

[ "$failures" -eq 0 ]
