#!/usr/bin/env bash
# Every target of the Makefile is named in `make help` as "make TARGET" (but help itself and
# configure, the step the build targets share).
#   make-help-test.sh SOURCE_DIR
set -euo pipefail
src=$1
help=$(make --no-print-directory -C "$src" help)
missing=0
for t in $(sed -n 's/^\([a-z][a-z-]*\):.*/\1/p' "$src/Makefile" | sort -u); do
  [[ $t == help || $t == configure ]] && continue
  grep -qE "(^|[^a-z-])make $t([^a-z-]|$)" <<<"$help" || { echo "make help does not name '$t'" >&2; missing=1; }
done
exit $missing
