#!/usr/bin/env bash
# Holds dishpoint's folders to their one-way rules: each includes only its
# own folder's headers and those of the folders below it,
#
#   program.cpp, main.cpp  (the entry: any)
#   cli/    the command line and the rules between options: cli, run, out, model
#   run/    the plan carried out: run, out, model
#   out/    the records written: out, model
#   model/  dishpoint's own models: model
#
# and out/ includes neither the download client (common/http.h, the cache's
# model/update.h) nor anything of cli/ or run/.
#
#   tests/layers_check.sh SOURCE_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 SOURCE_DIR" >&2
  exit 2
fi
cd "$1/dishpoint"

allowed() {
  case $1 in
    cli) echo "cli run out model" ;;
    run) echo "run out model" ;;
    out) echo "out model" ;;
    model) echo "model" ;;
  esac
}

bad=0
for layer in cli run out model; do
  for file in "$layer"/*.h "$layer"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r line; do
      included=${line#*\"}
      included=${included%%\"*}
      case $included in
        dishpoint/version.h) continue ;;
        dishpoint/program.h | dishpoint/main.cpp)
          echo "$file: includes the entry's $included" >&2
          bad=1
          continue
          ;;
        dishpoint/*/*) ;;
        dishpoint/*)
          echo "$file: includes $included, of no folder" >&2
          bad=1
          continue
          ;;
        *)
          if [ "$layer" = out ] && [ "$included" = common/http.h ]; then
            echo "$file: out/ includes the download client ($included)" >&2
            bad=1
          fi
          continue
          ;;
      esac
      folder=${included#dishpoint/}
      folder=${folder%%/*}
      if [ "$layer" = out ] && [ "$included" = dishpoint/model/update.h ]; then
        echo "$file: out/ includes the download's model ($included)" >&2
        bad=1
      fi
      case " $(allowed "$layer") " in
        *" $folder "*) ;;
        *)
          echo "$file: $layer/ includes $included, of $folder/ (it may include $(allowed "$layer"))" >&2
          bad=1
          ;;
      esac
    done < <(grep -E '^#include "' "$file" || true)
  done
done
# Only the entry and cli/ see the command line's options.
if grep -lE '^#include "dishpoint/cli/options.h"' run/* out/* model/* 2>/dev/null; then
  echo "the files above see the options past the plan" >&2
  bad=1
fi
if [ "$bad" -eq 0 ]; then
  echo "dishpoint's folders keep their one-way rules"
fi
exit "$bad"
