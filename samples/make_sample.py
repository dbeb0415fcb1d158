#!/usr/bin/env python3
"""Prepares the demo: a sample Varnoa installation and a sample library server folder.

Usage: make_sample.py OUT
  OUT/varnoa   a Varnoa installation stand-in (Varnoa.exe logs its starts)
  OUT/server   a static library server folder: KU.txt (GBK, CR LF) and one ZIP per
               library and example, built from samples/libraries and samples/examples
"""
import os
import shutil
import stat
import sys
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
FIXED_TIME = (2026, 1, 1, 12, 0, 0)

HEADER = [
    "版本号：1.0",
    "软件更新日期：2026年12月1日",
    "公告：欢迎使用 Corvalen 示例库服务器！点击左侧网络库中的库查看信息，选择板卡后即可一键安装。",
    "库更新：2026年12月10日",
    "分享网址：Corvalen 官网[http://www.corvalen.example/]",
    "分享网址：Varnoa 下载[http://varnoa.example/download]",
    "分享示例：Blink示例[blink01]",
]

CATALOGUE_KEYS = ["库名", "作者", "库版本", "适用板卡", "更新日期", "联系方式", "网址", "库简介"]

VARNOA_STANDIN = """#!/bin/sh
# Stand-in for Varnoa.exe: records each start, and shows a note when there is a display.
here=$(cd "$(dirname "$0")" && pwd)
echo "$(date '+%Y-%m-%d %H:%M:%S') Varnoa started $*" >> "$here/varnoa-started.log"
if [ -n "${DISPLAY:-}" ] && command -v xmessage >/dev/null 2>&1; then
  xmessage -center "Varnoa (sample) started" &
fi
"""


def read_readme(folder: Path) -> dict:
    """The key=value pairs of a library's readme.txt (GBK)."""
    values = {}
    for line in folder.joinpath("readme.txt").read_bytes().decode("gbk").splitlines():
        if "=" in line and not line.startswith("["):
            key, value = line.split("=", 1)
            values.setdefault(key.strip(), value.strip())
    return values


def zip_folder(source: Path, archive: Path, top: str) -> None:
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for path in sorted(source.rglob("*")):
            name = top + "/" + path.relative_to(source).as_posix()
            info = zipfile.ZipInfo(name + ("/" if path.is_dir() else ""), FIXED_TIME)
            info.external_attr = (0o40755 if path.is_dir() else 0o100644) << 16
            z.writestr(info, b"" if path.is_dir() else path.read_bytes(), zipfile.ZIP_DEFLATED)


def make_server(out: Path) -> None:
    out.mkdir(parents=True)
    lines = list(HEADER)
    for lib in sorted(p for p in (HERE / "libraries").iterdir() if p.is_dir()):
        values = read_readme(lib)
        lines.append("[" + lib.name + "] ")
        lines += [k + "=" + values.get(k, "") for k in CATALOGUE_KEYS]
        zip_folder(lib, out / (lib.name + ".zip"), lib.name)
    out.joinpath("KU.txt").write_bytes("\r\n".join(lines).encode("gbk") + b"\r\n")
    for example in sorted((HERE / "examples").iterdir()):
        key, title = example.name.split("_", 1)  # folder name KEY_TITLE
        with zipfile.ZipFile(out / (key + ".zip"), "w", zipfile.ZIP_DEFLATED) as z:
            for path in sorted(example.iterdir()):
                z.writestr(zipfile.ZipInfo(path.name, FIXED_TIME), path.read_bytes())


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
    shutil.copytree(HERE / "libraries" / "DemoLib", installed / "DemoLib")
    (boards / "esp32" / "libraries" / "ThirdParty").mkdir(parents=True)
    (boards / "microbit").mkdir(parents=True)


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = Path(sys.argv[1]).resolve()
    for part in ("varnoa", "server"):
        shutil.rmtree(out / part, ignore_errors=True)
    make_varnoa(out / "varnoa")
    make_server(out / "server")
    print("sample Varnoa:", out / "varnoa" / "Varnoa.exe")
    print("sample server folder:", out / "server")
    return 0


if __name__ == "__main__":
    sys.exit(main())
