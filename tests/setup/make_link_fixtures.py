#!/usr/bin/env python3
"""Folders holding links that lead out of them, for the tests of the setup
program's file operations and of Uninstall.exe.

Wine 8 cannot make links itself: CreateSymbolicLinkW reports success and
makes nothing, and a junction (FSCTL_SET_REPARSE_POINT) is refused. A Unix
symbolic link made here behaves under Wine as a junction or symbolic link
does on Windows for what the tests check: a link to a folder is listed as a
folder with the reparse-point attribute, and opening a path through either
kind of link reaches the target. Layout, for each case folder:

  outside/victim.txt, outside/folder/bin.dat    what must never be touched
  inside/...                                    the folder the code works in
"""
import argparse
import os
import shutil


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write(text)


def case(out, name, links, files=()):
    base = os.path.join(out, name)
    write(os.path.join(base, "outside", "victim.txt"), "outside file\r\n")
    write(os.path.join(base, "outside", "folder", "bin.dat"), "outside folder\r\n")
    inside = os.path.join(base, "inside")
    os.makedirs(inside, exist_ok=True)
    for rel in files:
        write(os.path.join(inside, rel), "inside\r\n")
    for rel, target in links:
        path = os.path.join(inside, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(os.path.relpath(os.path.join(base, target), os.path.dirname(path)), path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    out = os.path.realpath(parser.parse_args().out)
    shutil.rmtree(out, ignore_errors=True)
    # Extraction: an archive entry's file and folder are links, and an
    # install folder that is itself a link.
    case(out, "extract", [("readme.txt", "outside/victim.txt"), ("data", "outside/folder"),
                          ("install-link", "outside/folder")])
    # Folder delete: a folder link, a file link and plain content.
    case(out, "delete", [("tree/linked", "outside/folder"), ("tree/file-link.txt", "outside/victim.txt")],
         ["tree/plain/mine.txt", "tree/top.txt"])
    # Uninstall.exe: listed names that are links.
    case(out, "uninstall", [("Nimbrafocus/linked", "outside/folder"), ("Nimbrafocus/sneaky.txt", "outside/victim.txt")],
         ["Nimbrafocus/plain.txt"])
    # Uninstall.exe: a listed file in use reached through a link to a folder
    # of its own install folder.
    case(out, "uninstall-alias", [("Nimbrafocus/alias", "inside/Nimbrafocus/real")], ["Nimbrafocus/real/held.dat"])
    # Uninstall.exe started through a link to its folder.
    case(out, "vialink", [("link", "outside/folder")])
    # A relocated Program Files: the folder above the install folder is a
    # link, so the install folder is reached through it.
    case(out, "relocated", [("Program Files", "outside/folder")])
    # A folder holding a link, to be put in the place of the folder above an
    # install folder still to be made after that was chosen (Wine renames
    # the target of a link, not the link).
    case(out, "swapped", [("stage/mid", "outside/folder")], ["chosen/keep.txt"])


if __name__ == "__main__":
    main()
