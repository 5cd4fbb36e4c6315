# bash completion for vev: commands, each command's options (read from its --help), .vev files
# where a book goes and any file elsewhere.

_vev_commands() {
  "$1" --help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p'
}

_vev() {
  local cur prev words cword
  _init_completion 2>/dev/null || {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  }
  local vev=${words[0]}
  if ((cword == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$(_vev_commands "$vev") --help --version" -- "$cur")
    return
  fi
  local command=${words[1]}
  case $prev in
    --encoding) mapfile -t COMPREPLY < <(compgen -W "utf8 gbk" -- "$cur"); return ;;
    --from) mapfile -t COMPREPLY < <(compgen -W "auto utf8 gbk big5 utf16le utf16be" -- "$cur"); return ;;
    --wrap) mapfile -t COMPREPLY < <(compgen -W "on off" -- "$cur"); return ;;
    --format) mapfile -t COMPREPLY < <(compgen -W "md html txt" -- "$cur"); return ;;
    --password-command) mapfile -t COMPREPLY < <(compgen -c -- "$cur"); return ;;
    --title | --info | --wait) return ;;
  esac
  if [[ $cur == -* ]]; then
    local options
    options=$("$vev" "$command" --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*\|-[A-Za-z]\b' |
      sort -u)
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  # The book comes first after the command; for grep after the pattern, and every word after
  # it is a book too.
  local position=0 i
  for ((i = 2; i < cword; i++)); do
    [[ ${words[i]} != -* ]] && position=$((position + 1))
  done
  local book=0
  case $command in
    grep) ((position >= 1)) && book=1 ;;
    merge | merge-driver) book=1 ;;
    help)
      mapfile -t COMPREPLY < <(compgen -W "$(_vev_commands "$vev")" -- "$cur")
      return
      ;;
    clean | convert | fingerprint) book=2 ;;
    *) ((position == 0)) && book=1 ;;
  esac
  if ((book == 1)); then
    mapfile -t COMPREPLY < <(compgen -f -X '!*.vev' -- "$cur"; compgen -d -- "$cur")
    compopt -o filenames 2>/dev/null
  elif ((book == 0)); then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
  fi
}

complete -F _vev vev
