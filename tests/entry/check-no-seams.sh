#!/usr/bin/env bash
# The plug-in's fault seams exist in its test build only: the module the host
# loads, and the archive it is linked from, hold none of them. The test
# build's archive must hold them, or this check would look for the wrong names.
set -euo pipefail
module=$1
module_archive=$2
test_archive=$3
seams='reelwick::testing::'
# Whole listings first: grep -q stopping early would fail the pipe.
module_symbols=$(nm -C "$module_archive" 2>/dev/null)
module_texts=$(strings "$module")
test_symbols=$(nm -C "$test_archive" 2>/dev/null)
if grep -F "$seams" <<<"$module_symbols" >&2; then
  echo "$module_archive holds the testing seams above" >&2
  exit 1
fi
if grep -E 'injected .* fault' <<<"$module_texts" >&2; then
  echo "$module holds the text of an injected fault" >&2
  exit 1
fi
if ! grep -qF "${seams}InjectHandlerFault" <<<"$test_symbols"; then
  echo "$test_archive holds no seams: the names this check looks for are out of date" >&2
  exit 1
fi
