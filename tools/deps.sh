#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt that are missing (a
# machine that has them all does not touch apt at all), then checks that the
# tests' reference programs can do what the tests ask of them. Some of that
# lives in packages apt only recommends (ImageMagick's SVG and WMF readers),
# which an install with --no-install-recommends leaves out: a missing
# capability stops here in one line that names its package, before any build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done < "$here/packages.txt"
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
exec "$here/check-capabilities.sh"
