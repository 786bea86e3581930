#!/usr/bin/env bash
# Installs what building, testing and running the program need, from Debian's packages; with
# --checks what the Xvfb checks need (packages-checks.txt) instead.
# Quick when everything is present: it only calls apt-get for packages that are missing.
#   tools/install-deps.sh [--checks]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list=$here/packages.txt
case "${1:-}" in
  "") ;;
  --checks) list=$here/packages-checks.txt ;;
  *) echo "usage: $0 [--checks]" >&2; exit 2 ;;
esac
mapfile -t wanted < <(grep -v '^\s*#' "$list" | tr -s ' \t' '\n' | sed '/^$/d')

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
