#!/usr/bin/env bash
# Passes when the functions a library's exports header declares, preprocessed
# with the given -D options, are exactly the names of its exports list.
set -euo pipefail
compiler="$1" header="$2" list="$3"
shift 3
want=$(grep -E '^[A-Za-z_]' "$list" | sort)
# Includes left out: only the header's own declarations count. Each
# declaration with a parameter list gives the name before its '('.
have=$(grep -vE '^#(include|pragma once)' "$header" | "$compiler" -E -P -x c++ "$@" - \
  | tr '\n' ' ' | tr ';' '\n' | grep '(' \
  | sed -E 's/^([^(]*[^A-Za-z0-9_(])?([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*\(.*/\2/' | sort)
if [ "$want" != "$have" ]; then
  echo "declarations of $header $* differ from $list:"
  diff <(echo "$want") <(echo "$have") || true
  exit 1
fi
echo "$(echo "$want" | wc -l) exports declared as listed"
