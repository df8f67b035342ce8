#!/usr/bin/env bash
# The bash completion of both programs, loaded as bash-completion loads it
# (a file named as the command, found when the command is first completed),
# completing lines in a folder of recordings, stacked files and exports. The
# options it offers for quorin-inspect are those of quorin-inspect --help.
# Then a fresh interactive shell, as a user opens one after installing the
# package, completes both programs from COMPLETION_DIR. Exit status 77
# (skipped) where bash-completion is not installed.
#   bash check_completion.sh COMPLETION_DIR QUORIN_INSPECT
set -u

completion_dir=$(cd "$1" && pwd) || exit 1
inspect=$2
case $inspect in /*) ;; *) inspect=$PWD/$inspect ;; esac

main=
for candidate in ${BASH_COMPLETION_MAIN-} /usr/share/bash-completion/bash_completion \
    /usr/local/share/bash-completion/bash_completion; do
  if [ -f "$candidate" ]; then main=$candidate; break; fi
done
if [ -z "$main" ]; then
  echo "bash-completion is not installed: skipped"
  exit 77
fi

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# Only our own completions are found for our commands, from a user's folder.
mkdir -p "$work/user/completions" "$work/files/sub"
cp "$completion_dir/quorin" "$completion_dir/quorin-inspect" "$work/user/completions/"
export BASH_COMPLETION_USER_DIR=$work/user
unset COMP_FILEDIR_FALLBACK
# shellcheck disable=SC1090
. "$main"
if ! declare -F _init_completion >/dev/null; then
  echo "bash-completion has no _init_completion: skipped"
  exit 77
fi

cd "$work/files" || exit 1
touch a.s0 b.stk B.STK "with space.stk" c.svf d.xsvf e.vcd notes.txt sub/x.stk

faults=0

# Completes the line as typed up to its end, by the function that is
# registered for its command (loaded first, as bash-completion does), and
# compares the sorted offers, one a line, with the rest of the arguments.
expect() {
  local line=$1
  shift
  local command=${line%% *}
  if ! complete -p "$command" >/dev/null 2>&1; then
    if declare -F __load_completion >/dev/null; then
      __load_completion "$command"
    else
      # shellcheck disable=SC1090
      . "$BASH_COMPLETION_USER_DIR/completions/$command"
    fi
  fi
  local registered function
  registered=$(complete -p "$command" 2>/dev/null)
  function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<< "$registered")
  if [ -z "$function" ]; then
    echo "no completion function registered for $command (${registered:-nothing})"
    faults=$((faults + 1))
    return
  fi
  # As readline splits the line: '=' is a word of its own.
  local split_line=${line//=/ = }
  read -ra COMP_WORDS <<< "$split_line"
  [[ $line == *[\ =] ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  "$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got want
  got=$(printf '%s\n' ${COMPREPLY[@]+"${COMPREPLY[@]}"} | LC_ALL=C sort)
  want=$(printf '%s\n' "$@" | LC_ALL=C sort)
  if [ "$got" != "$want" ]; then
    echo "'$line<TAB>' offers:"
    printf '  [%s]\n' ${COMPREPLY[@]+"${COMPREPLY[@]}"}
    echo "instead of:"
    printf '  [%s]\n' "$@"
    faults=$((faults + 1))
  fi
}

# quorin-inspect: a recording where one is read, stacked files after --stk
# and --check-stk, each export's own kind after its option (either way of
# giving the value), and nothing for a value of the user's own.
expect "quorin-inspect " a.s0 sub
expect "quorin-inspect --words " a.s0 sub
expect "quorin-inspect --stk b.stk --bank 2000 " a.s0 sub
expect "quorin-inspect --stk " b.stk B.STK "with space.stk" sub
expect "quorin-inspect --check-stk w" "with space.stk"
expect "quorin-inspect --svf " c.svf sub
expect "quorin-inspect --xsvf=" d.xsvf sub
expect "quorin-inspect --vcd " e.vcd sub
expect "quorin-inspect --svf c.svf --vcd sub/"
expect "quorin-inspect --bank "
expect "quorin-inspect --bank=2"
expect "quorin-inspect --chain "
expect "quorin-inspect --chain 8,T"
expect "quorin-inspect --tck "
expect "quorin-inspect --tck=1"
expect "quorin-inspect --s" --stk --svf
# An option given by a prefix that no other shares, as quorin-inspect takes it.
expect "quorin-inspect --sv " c.svf sub
expect "quorin-inspect --x=" d.xsvf sub
expect "quorin-inspect --check b" b.stk
expect "quorin-inspect --tc "
expect "quorin-inspect --j" --json

# Every option quorin-inspect --help names, and no other.
help=$("$inspect" --help) || { echo "$inspect --help failed"; exit 1; }
mapfile -t options < <(grep -oE '(^|[ ,[])--?[a-z][a-z-]*' <<< "$help" | sed 's/^[ ,[]//' | LC_ALL=C sort -u)
if [ ${#options[@]} -lt 10 ]; then
  echo "only ${#options[@]} options read from quorin-inspect --help:"
  printf '%s\n' "$help"
  exit 1
fi
expect "quorin-inspect -" "${options[@]}"

# quorin: ROOT_NAME is a stacked file's name without .stk (never .STK,
# which quorin would not read), or a folder; BANK_ADDR has nothing to offer.
expect "quorin " b "with space" sub
expect "quorin sub/" sub/x
expect "quorin b "
expect "quorin -" --help -h --version

# A fresh interactive shell, as a user opens one after installing the
# package: a new environment, Debian's ~/.bashrc for new users (which loads
# bash-completion), the completions found where the package puts them
# (under XDG_DATA_DIRS, as in /usr/share), and the programs on PATH. It
# completes as readline does: the default completion loads a command's
# file at its first TAB.
case $completion_dir in
  */bash-completion/completions) data_dir=${completion_dir%/bash-completion/completions} ;;
  *)
    data_dir=$work/data
    mkdir -p "$data_dir/bash-completion/completions"
    cp "$completion_dir/quorin" "$completion_dir/quorin-inspect" "$data_dir/bash-completion/completions/"
    ;;
esac
mkdir -p "$work/home"
if grep -qs 'bash-completion/bash_completion' /etc/skel/.bashrc; then
  cp /etc/skel/.bashrc "$work/home/.bashrc"
else
  printf '. %q\n' "$main" > "$work/home/.bashrc"
fi
fresh=$(cd "$work/files" && env -i HOME="$work/home" TERM=dumb PATH="${inspect%/*}:/usr/bin:/bin" \
    XDG_DATA_DIRS="$data_dir:/usr/local/share:/usr/share" bash -i 2>/dev/null <<'SHELL'
offer() {
  COMP_LINE=$1 COMP_POINT=${#1}
  read -ra COMP_WORDS <<< "$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local command=${COMP_WORDS[0]} completion function
  if ! completion=$(complete -p "$command" 2>/dev/null); then
    function=$(complete -p -D 2>/dev/null | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    [ -n "$function" ] && "$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    completion=$(complete -p "$command" 2>/dev/null) || { echo "$1: nothing completes $command"; return; }
  fi
  function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<< "$completion")
  "$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s:' "$1"
  printf ' %s' $(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  echo
}
offer "quorin-inspect --sv "
offer "quorin b"
SHELL
)
want='quorin-inspect --sv : c.svf sub
quorin b: b'
if [ "$fresh" != "$want" ]; then
  echo "a fresh interactive shell completes:"
  printf '%s\n' "${fresh:-(nothing)}"
  echo "instead of:"
  printf '%s\n' "$want"
  faults=$((faults + 1))
fi

if [ "$faults" -ne 0 ]; then
  echo "$faults completions wrong"
  exit 1
fi
echo "bash completion: every line offers what it should, in a fresh interactive shell too"
