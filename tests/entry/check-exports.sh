#!/usr/bin/env bash
# The module must export exactly one dynamic symbol: the entry point.
set -euo pipefail
module=$1
symbols=$(nm -D --defined-only "$module" | awk '{print $3}' | sort)
if [[ "$symbols" != "xImportEntry" ]]; then
  echo "exported symbols of $module:" >&2
  echo "$symbols" >&2
  exit 1
fi
# C linkage: the name is not mangled, and it is a function.
nm -D --defined-only "$module" | grep -Eq '^[0-9a-f]+ T xImportEntry$'
