"""What the setup tests' fixture scripts share: their command line (output
folder, stub program, packer), the packer module and a file writer."""
import argparse
import importlib.util
import os
import shutil


def start():
    """Parses --out/--stub/--packer, loads the packer and empties the output
    folder. Returns (arguments, packer module, absolute output folder)."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--stub", required=True)
    ap.add_argument("--packer", required=True)
    a = ap.parse_args()
    found = importlib.util.spec_from_file_location("packer", a.packer)
    packer = importlib.util.module_from_spec(found)
    found.loader.exec_module(packer)
    out = os.path.abspath(a.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    return a, packer, out


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
