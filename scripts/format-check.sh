#!/usr/bin/env bash
# Fails when a C++ source of the tree differs from what the project's .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
format=$(command -v clang-format-14 || command -v clang-format)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find Contracts Client.* app bench tests -name '*.cpp' -o -name '*.h')
fi
"$format" --dry-run --Werror "${files[@]}"
echo "format check: ${#files[@]} files formatted"
