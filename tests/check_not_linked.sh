#!/usr/bin/env bash
# Passes when no symbol of the deliverable (local ones included) matches the
# extended regular expression: code that a build must not carry.
set -euo pipefail
lib="$1" pattern="$2"
found=$(nm -C "$lib" | grep -E "$pattern" || true)
if [ -n "$found" ]; then
  echo "$lib carries what it must not:"
  echo "$found" | head -20
  exit 1
fi
echo "nothing of /$pattern/ in $lib"
