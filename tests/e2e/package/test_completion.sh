#!/usr/bin/env bash
# The bash completion, called as bash calls it: each line of the table is the words typed so
# far (the last one being completed) and the completions expected.
set -u
. "$1"
status=0
while IFS='|' read -r typed expected; do
  read -r -a COMP_WORDS <<<"$typed"
  [[ $typed == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _hoardwell
  got="${COMPREPLY[*]}"
  if [ "$got" != "$expected" ]; then
    echo "completion: '$typed' gave '$got', expected '$expected'"
    status=1
  fi
done <<'TABLE'
hoardwell |add list read search copy paste type show hide picker capture quit
hoardwell c|copy capture
hoardwell p|paste picker
hoardwell --|--help --version --json
hoardwell -L|-LOCAL
hoardwell add --|--category --json
hoardwell list --|--category --limit --json
hoardwell read 3 --|--rtf --html --image --json
hoardwell search x --|--in --json
hoardwell copy 3 --|--json
hoardwell capture |on off toggle
hoardwell capture t|toggle
hoardwell search x --in |text name window url comments
hoardwell search x --in text,w|text,window
hoardwell --json list --l|--limit
hoardwell list --category Notes --|--category --limit --json
hoardwell list --limit |
TABLE
[ $status -eq 0 ] && echo "completion: all cases give what is expected"
exit $status
