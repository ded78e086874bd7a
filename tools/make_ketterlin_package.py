#!/usr/bin/env python3
"""Packs the shipped installer in two steps.

archive: the product archive (7z) of the install folder: the program
folder's files in their layout, the program as Nimbrafocus.x64.exe (the
scripts install it as Nimbrafocus.exe), further files such as the
uninstaller, and the uninstaller's file list Uninstall.files.
  make_ketterlin_package.py archive --program-folder build/x86_64/Nimbrafocus
      --files Nimbrafocus.exe langs/English.lang ... [--add Uninstall.exe=Uninstall.exe]
      --out product.7z

package: the setup program with the shipped setup data (setup/data:
configuration, skin, scripts, language files, version file, licence) and
the archive, in one setup file.
  make_ketterlin_package.py package --setup Ketterlin.exe --archive product.7z
      --version 5.04 --build-no 50400 --out Ketterlin.exe

The skin's images are drawn by tools/draw_ketterlin_skin.py.
"""
import argparse
import importlib.util
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "setup", "data")


def load_packer():
    spec = importlib.util.spec_from_file_location("packer", os.path.join(HERE, "make_setup_package.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def stage_data(out_dir, version, build_no):
    shutil.copytree(DATA, out_dir)
    for name in ("skerl.config", os.path.join("bin", "VersionNo.ini")):
        path = os.path.join(out_dir, name)
        text = open(path, encoding="utf-8").read()
        open(path, "w", encoding="utf-8", newline="").write(
            text.replace("@APP_VERSION@", version).replace("@BUILD_NO@", build_no))
    subprocess.run(["python3", os.path.join(HERE, "draw_ketterlin_skin.py"), os.path.join(out_dir, "skin")], check=True)


def stage_product(program_folder, files, extra, stage):
    """Lays out the install folder as the archive holds it and returns the
    names it installs (the program under the name the scripts give it)."""
    installed = []
    for rel in files:
        name = "Nimbrafocus.x64.exe" if rel == "Nimbrafocus.exe" else rel
        src = os.path.join(program_folder, rel)
        if not os.path.isfile(src):
            raise SystemExit(f"program folder lacks {rel} ({src})")
        extra.append((src, name))
    seen = set()
    for src, name in extra:
        name = name.replace("\\", "/")
        if name in seen:
            raise SystemExit(f"two files for {name}")
        seen.add(name)
        target = os.path.join(stage, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(src, target)
        # The scripts install every Nimbrafocus.<platform>.exe as Nimbrafocus.exe.
        installed.append("Nimbrafocus.exe" if name == "Nimbrafocus.x64.exe" else name)
    return installed


def file_list(installed):
    """Uninstall.files: one path relative to the install folder per line,
    backslashes, CR LF, UTF-8; it names itself too."""
    names = sorted(set(installed) | {LIST_NAME}, key=str.lower)
    return "".join(n.replace("/", "\\") + "\r\n" for n in names).encode("utf-8")


LIST_NAME = "Uninstall.files"


def make_archive(a):
    with tempfile.TemporaryDirectory() as work:
        stage = os.path.join(work, "product")
        os.makedirs(stage)
        extra = [tuple(pair.split("=", 1)) for pair in a.add]
        if any(len(p) != 2 for p in extra):
            raise SystemExit("--add takes SOURCE=NAME")
        installed = stage_product(a.program_folder, a.files, extra, stage)
        listing = file_list(installed)
        open(os.path.join(stage, LIST_NAME), "wb").write(listing)
        if a.require_uninstaller and "Uninstall.exe" not in installed:
            raise SystemExit("no Uninstall.exe to pack")
        out = os.path.abspath(a.out)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        load_packer().make_archive(stage, out)
        if a.list_out:
            open(a.list_out, "wb").write(listing)


def make_package(a):
    packer = load_packer()
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "data")
        stage_data(data, a.version, a.build_no)
        data_zip = os.path.join(work, "data.zip")
        packer.make_data_zip(data, data_zip)
        stub = open(a.setup, "rb").read()
        parts = [open(a.archive, "rb").read(), open(data_zip, "rb").read()]
        package = packer.build_package(stub, *parts, "skerl.config")
        os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
        tmp = a.out + ".tmp"
        open(tmp, "wb").write(package)
        os.replace(tmp, a.out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)
    ar = sub.add_parser("archive", help="the product archive from the program folder")
    ar.add_argument("--program-folder", required=True)
    ar.add_argument("--files", nargs="+", required=True, help="the folder's files, relative to it")
    ar.add_argument("--add", action="append", default=[], metavar="SOURCE=NAME",
                    help="a further file and its path in the install folder")
    ar.add_argument("--require-uninstaller", action="store_true")
    ar.add_argument("--out", required=True)
    ar.add_argument("--list-out", help="a copy of the file list")
    pk = sub.add_parser("package", help="the setup program with the setup data and the archive")
    pk.add_argument("--setup", required=True, help="the setup program (stub of the package)")
    pk.add_argument("--archive", required=True, help="the product archive")
    pk.add_argument("--version", required=True)
    pk.add_argument("--build-no", required=True)
    pk.add_argument("--out", required=True)
    a = ap.parse_args()
    make_archive(a) if a.command == "archive" else make_package(a)


if __name__ == "__main__":
    main()
