#!/usr/bin/env python3
"""Prepares the demo's sample Varnoa installation.

Usage: make_sample.py OUT
  OUT/varnoa   a Varnoa installation stand-in (Varnoa.exe logs its starts), with three
               boards; one already holds the sample library DemoLib

The sample library server is built from samples/ku by corvalen-ku (see scripts/demo).
"""
import os
import shutil
import stat
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent

VARNOA_STANDIN = """#!/bin/sh
# Stand-in for Varnoa.exe: records each start, and shows a note when there is a display.
here=$(cd "$(dirname "$0")" && pwd)
echo "$(date '+%Y-%m-%d %H:%M:%S') Varnoa started $*" >> "$here/varnoa-started.log"
if [ -n "${DISPLAY:-}" ] && command -v xmessage >/dev/null 2>&1; then
  xmessage -center "Varnoa (sample) started" &
fi
"""


def make_varnoa(out: Path) -> None:
    src = out / "resources" / "app" / "src"
    boards = src / "boards" / "default"
    (src).mkdir(parents=True)
    src.joinpath("sw-config.json").write_text('{\n  "name": "Varnoa",\n  "release": "Varnoa 3.0 rc0"\n}\n')
    exe = out / "Varnoa.exe"
    exe.write_text(VARNOA_STANDIN)
    exe.chmod(exe.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    # One board with a library already installed, one with an empty library folder,
    # one without any library folder yet.
    installed = boards / "arduino_uno" / "libraries" / "ThirdParty"
    shutil.copytree(HERE / "ku" / "DemoLib", installed / "DemoLib")
    (boards / "esp32" / "libraries" / "ThirdParty").mkdir(parents=True)
    (boards / "microbit").mkdir(parents=True)


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = Path(sys.argv[1]).resolve()
    shutil.rmtree(out / "varnoa", ignore_errors=True)
    make_varnoa(out / "varnoa")
    print("sample Varnoa:", out / "varnoa" / "Varnoa.exe")
    return 0


if __name__ == "__main__":
    sys.exit(main())
