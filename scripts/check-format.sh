#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what .clang-format makes of it.
# The tree is formatted with clang-format 14 (Debian 12's); other major versions lay out some
# constructs differently, so with another version the check only says it was skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$tool" ]; then
  echo "check-format: clang-format is not installed" >&2
  exit 1
fi
major=$("$tool" --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
if [ "$major" != 14 ]; then
  echo "check-format: skipped (clang-format $major; the tree follows clang-format 14)"
  exit 0
fi
# The repository's files; a copy without git (a fresh root's) is walked, build folders left out.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h'
  else
    find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0'
  fi
}
bad=()
while IFS= read -r -d '' file; do
  "$tool" --dry-run --Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done < <(sources)
if ((${#bad[@]})); then
  echo "check-format: these files differ from .clang-format (run clang-format -i on them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: every C++ file follows .clang-format"
