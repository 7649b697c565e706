#!/usr/bin/env bash
# Installs the stem separation add-on: a Python environment in the add-on home that runs
# separate.py. The separator shipped with this build splits songs with simple filters and needs
# nothing beyond Python's standard library, so nothing is downloaded.
set -euo pipefail

data_home=${XDG_DATA_HOME:-}
[[ $data_home == /* ]] || data_home="$HOME/.local/share"
addon_home="$data_home/Corvessa"
venv="$addon_home/venv"
script_dir=$(cd "$(dirname "$0")" && pwd)

finish() {
  if [ -t 0 ]; then read -r -p "Press Enter to close this window. " _ || true; fi
}
trap finish EXIT

echo "Installing Stem Separation into $addon_home"
# The system's own Python, whatever else comes first on PATH
python=/usr/bin/python3
if [ ! -x "$python" ]; then
  echo "Python 3 is needed: install the packages python3 and python3-venv, then run this again." >&2
  exit 1
fi
mkdir -p "$addon_home"
if [ ! -x "$venv/bin/python" ]; then
  "$python" -m venv --without-pip "$venv"
fi
"$venv/bin/python" "$script_dir/separate.py" --check
echo "Done. Go back to Sonavell and click Check again."
