#!/usr/bin/env bash
# Installs the stem separation add-on: a Python environment in the add-on home that runs
# separate.py. The separator shipped with this build splits songs with simple filters on Debian's
# numpy and scipy, which the environment takes from the system's own Python, so nothing is
# downloaded.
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
  echo "Python 3 is needed: install the packages python3, python3-venv, python3-numpy and" \
    "python3-scipy, then run this again." >&2
  exit 1
fi
if ! "$python" -c 'import numpy, scipy.signal'; then
  echo "numpy and scipy are needed: install the packages python3-numpy and python3-scipy," \
    "then run this again." >&2
  exit 1
fi
mkdir -p "$addon_home"
# An environment made by an earlier installer may not see the system's packages: made anew.
if [ -x "$venv/bin/python" ] && ! "$venv/bin/python" -c 'import numpy, scipy.signal' 2>/dev/null; then
  rm -rf "$venv"
fi
if [ ! -x "$venv/bin/python" ]; then
  "$python" -m venv --system-site-packages --without-pip "$venv"
fi
"$venv/bin/python" "$script_dir/separate.py" --check
echo "Done. Go back to Sonavell and click Check again."
