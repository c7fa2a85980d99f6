#!/usr/bin/env bash
# Passes when the deliverable's dynamic symbol table defines exactly the names
# of the exports list (comments and blank lines aside).
set -euo pipefail
lib="$1" list="$2"
want=$(grep -E '^[A-Za-z_]' "$list" | sort)
have=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -vE '^(_init|_fini|_edata|_end|__bss_start)$' | sort)
if [ "$want" != "$have" ]; then
  echo "exports of $lib differ from $list:"
  diff <(echo "$want") <(echo "$have") || true
  exit 1
fi
echo "$(echo "$want" | wc -l) exports as listed"
