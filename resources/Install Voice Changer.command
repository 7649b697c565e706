#!/usr/bin/env bash
# Installs the voice tools add-on: a Python environment in the add-on home that runs the voice
# tool scripts. The tools shipped with this build are stand-ins built on Debian's numpy and
# scipy, which the environment takes from the system's own Python, so nothing is downloaded.
# Everything it prints also goes to voice-install.log in the add-on home.
set -euo pipefail

data_home=${XDG_DATA_HOME:-}
[[ $data_home == /* ]] || data_home="$HOME/.local/share"
addon_home="$data_home/Corvessa"
venv="$addon_home/voice-venv"
log="$addon_home/voice-install.log"
script_dir=$(cd "$(dirname "$0")" && pwd)
system_python=/usr/bin/python3

finish() {
  if [ -t 0 ]; then read -r -p "Press Enter to close this window. " _ || true; fi
}
trap finish EXIT

mkdir -p "$addon_home"
exec > >(tee -a "$log") 2>&1

echo "Installing the voice tools into $addon_home ($(date -u '+%Y-%m-%d %H:%M:%S UTC'))"
if [ ! -x "$system_python" ]; then
  echo "The system's Python 3 is needed: install the packages python3, python3-venv," \
    "python3-numpy and python3-scipy, then run this again." >&2
  exit 1
fi
if ! "$system_python" -c 'import numpy, scipy'; then
  echo "numpy and scipy are needed: install the packages python3-numpy and python3-scipy," \
    "then run this again." >&2
  exit 1
fi
if [ ! -x "$venv/bin/python" ]; then
  "$system_python" -m venv --system-site-packages --without-pip "$venv"
fi
"$venv/bin/python" "$script_dir/voice.py" --check
echo "Done. Go back to Sonavell and click Check again."
