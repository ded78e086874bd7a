#!/usr/bin/env python3
"""Makes the setup tests' fixtures: 7z archives from 7zz, zips from Python's
zipfile (some with patched directory fields), packages from the packer in
tools/, and signed packages from osslsigncode with a certificate that openssl
makes here."""
import os
import random
import struct
import subprocess
import zipfile
import zlib

import fixture_lib
from fixture_lib import write

a, packer, F = fixture_lib.start()
rng = random.Random(1234)
FIXED_TIME = 1577934245  # 2020-01-02 03:04:05 UTC


def text_bytes(n, seed):
    r = random.Random(seed)
    words = [b"capture", b"window", b"region", b"setup", b"image", b"folder", b"nimbra", b"focus"]
    out = bytearray()
    while len(out) < n:
        out += r.choice(words) + (b"\r\n" if r.random() < 0.1 else b" ")
    return bytes(out[:n])


stub = open(a.stub, "rb").read()
write(os.path.join(F, "stub.exe"), stub)

# ---------------------------------------------------------------- 7z archives
tree = os.path.join(F, "src", "solid")
write(os.path.join(tree, "readme.txt"), text_bytes(200000, 1))
write(os.path.join(tree, "data", "bin.dat"), rng.randbytes(300000))
write(os.path.join(tree, "data", "sub", "deep.txt"), text_bytes(5000, 2))
write(os.path.join(tree, "empty.txt"), b"")
os.makedirs(os.path.join(tree, "emptydir"))
write(os.path.join(tree, "ro.txt"), b"read only\r\n")
write(os.path.join(tree, "it's.txt"), b"quote\r\n")
for root, dirs, files in os.walk(tree):
    for n in files + dirs:
        os.utime(os.path.join(root, n), (FIXED_TIME, FIXED_TIME))
os.chmod(os.path.join(tree, "ro.txt"), 0o444)
packer.make_archive(tree, os.path.join(F, "solid.7z"), ("-m0=LZMA2", "-ms=64m"))

bcj = os.path.join(F, "src", "bcj2")
write(os.path.join(bcj, "prog.exe"), stub)
write(os.path.join(bcj, "notes.txt"), text_bytes(3000, 3))
packer.make_archive(bcj, os.path.join(F, "bcj2.7z"),
                    ("-m0=BCJ2", "-m1=LZMA", "-m2=LZMA", "-m3=LZMA", "-mb0:1", "-mb0s1:2", "-mb0s2:3"))

plain = os.path.join(F, "src", "nonsolid")
write(os.path.join(plain, "a.txt"), text_bytes(40000, 4))
write(os.path.join(plain, "b.bin"), rng.randbytes(50000))
packer.make_archive(plain, os.path.join(F, "nonsolid.7z"), ("-m0=LZMA", "-ms=off"))

evil = os.path.join(F, "src", "evil")
write(os.path.join(evil, "ok.txt"), b"fine\r\n")
write(os.path.join(evil, "x.txt"), b"outside\r\n")
packer.make_archive(evil, os.path.join(F, "evil.7z"), ("-m0=LZMA2",))
subprocess.run(["7zz", "rn", "-bso0", "-bsp0", os.path.join(F, "evil.7z"), "x.txt", "../evil.txt"], check=True)

empty = os.path.join(F, "src", "allempty")
write(os.path.join(empty, "e1.txt"), b"")
write(os.path.join(empty, "e2.txt"), b"")
packer.make_archive(empty, os.path.join(F, "allempty.7z"), ("-m0=LZMA2",))

# One byte flipped inside the packed data (which follows the 32-byte start header).
damaged = bytearray(open(os.path.join(F, "nonsolid.7z"), "rb").read())
pack_size = struct.unpack_from("<Q", damaged, 12)[0]
damaged[32 + pack_size // 3] ^= 0x55
write(os.path.join(F, "damaged.7z"), bytes(damaged))

# A 7z written by hand: one stored file in a plain header, with or without
# the file-name property (the SDK leaves its name table unset without it).
def plain_7z(data, name):
    assert len(data) < 0x80
    files = b"\x05\x01"  # kFilesInfo, one file
    if name is not None:
        names = name.encode("utf-16-le") + b"\x00\x00"
        assert len(names) + 1 < 0x80
        files += b"\x11" + bytes([len(names) + 1]) + b"\x00" + names  # kName, inline
    header = (b"\x01\x04"  # kHeader, kMainStreamsInfo
              + b"\x06\x00\x01\x09" + bytes([len(data)]) + b"\x00"  # kPackInfo at 0, one stream
              + b"\x07\x0b\x01\x00\x01\x01\x00"  # kUnpackInfo: one folder, one Copy coder
              + b"\x0c" + bytes([len(data)]) + b"\x00"
              + b"\x00" + files + b"\x00\x00")
    tail = struct.pack("<QQI", len(data), len(header), zlib.crc32(header))
    return b"7z\xbc\xaf\x27\x1c\x00\x04" + struct.pack("<I", zlib.crc32(tail)) + tail + data + header


write(os.path.join(F, "named.7z"), plain_7z(b"hello\r\n", "a.txt"))
write(os.path.join(F, "noname.7z"), plain_7z(b"hello\r\n", None))

# ---------------------------------------------------------------- data zips
ENGLISH = ("[GENERAL]\r\nIS_RIGHT_TO_LEFT_TEXT=0\r\n[INSTALLER]\r\nLANG_NAME=English\r\n"
           "ONLY_ENGLISH=fallback text\r\nHELLO=Hello\r\n").encode()
KOREAN = ("[GENERAL]\r\nIS_RIGHT_TO_LEFT_TEXT=0\r\n[INSTALLER]\r\nLANG_NAME=\ud55c\uad6d\uc5b4 (Korean)\r\n"
          "HELLO=\uc548\ub155\r\n").encode("utf-8")


def data_dir(name, config_lines, langs):
    d = os.path.join(F, "src", name)
    cfg = "[config]\r\nname_eng=Nimbrafocus\r\ntitle=Nimbrafocus Setup\r\nlang_folder=langs\r\n" \
          "skin_file_name=skin.xml\r\nconfig_script=main.js\r\napp_version=5.0.4\r\nbeta_version=3\r\n" \
          "inst_path=%NF_TEST_ROOT%\\Nimbrafocus\r\nlaunch_in_temp=1\r\n" + "".join(l + "\r\n" for l in config_lines)
    write(os.path.join(d, "setup.ini"), cfg.encode())
    write(os.path.join(d, "skin.xml"), b"<skin/>\r\n")
    for n, body in langs.items():
        write(os.path.join(d, "langs", n), body)
    if not langs:
        write(os.path.join(d, "other", "keep.txt"), b"no languages here\r\n")
    return d


packer.make_data_zip(data_dir("data", [], {"English.lang": ENGLISH, "Korean.lang": KOREAN,
                                            "readme.txt": b"not a language\r\n"}), os.path.join(F, "data.zip"))
packer.make_data_zip(data_dir("data_klingon", ["default_lang=Klingon"], {"English.lang": ENGLISH,
                                                                         "Korean.lang": KOREAN}),
                     os.path.join(F, "data_klingon.zip"))
packer.make_data_zip(data_dir("data_nolang", [], {}), os.path.join(F, "data_nolang.zip"))

# ---------------------------------------------------------------- packages
arch = open(os.path.join(F, "solid.7z"), "rb").read()
data = open(os.path.join(F, "data.zip"), "rb").read()
write(os.path.join(F, "pkg.exe"), packer.build_package(stub, arch, data, "setup.ini", 1700000000))
reordered = ("config", "pack_time", "crc_total", "archive_size", "data_size", "stub_size")
write(os.path.join(F, "pkg_reordered.exe"), packer.build_package(stub, arch, data, "setup.ini", 1, reordered))
write(os.path.join(F, "pkg_commented.exe"),
      packer.build_package(stub, arch, data, "setup.ini", 1, packer.KEY_ORDER,
                           ["; packed by the test fixtures", "builder=fixtures", "[other]", "key=value"]))
write(os.path.join(F, "pkg_missing_size.exe"),
      packer.build_package(stub, arch, data, "setup.ini", 1,
                           tuple(k for k in packer.KEY_ORDER if k != "data_size")))

write(os.path.join(F, "pkg_bad_regions.exe"),
      packer.build_package(stub, arch, data, "setup.ini", 1, overrides={"archive_size": 0xFFFFFF00}))

# Signed copies with a self-signed certificate made now; one signature larger
# than 32 KB (an extra certificate with a long name list).
keys = os.path.join(F, "keys")
os.makedirs(keys)
def openssl_cert(name, extra=()):
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-subj", f"/CN={name}", "-keyout", os.path.join(keys, name + ".key"),
                    "-out", os.path.join(keys, name + ".pem"), *extra],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
openssl_cert("signer")
alt = ",".join(f"DNS:host{i:05d}.fixtures.nimbrafocus.test" for i in range(1100))
openssl_cert("bulky", ["-addext", "subjectAltName=" + alt])


def sign(src, dst, extra=()):
    subprocess.run(["osslsigncode", "sign", "-certs", os.path.join(keys, "signer.pem"),
                    "-key", os.path.join(keys, "signer.key"), *extra, "-in", src, "-out", dst],
                   check=True, stdout=subprocess.DEVNULL)


sign(os.path.join(F, "pkg.exe"), os.path.join(F, "pkg_signed.exe"))
sign(os.path.join(F, "pkg.exe"), os.path.join(F, "pkg_bigsig.exe"), ["-ac", os.path.join(keys, "bulky.pem")])
subprocess.run(["osslsigncode", "remove-signature", "-in", os.path.join(F, "pkg_signed.exe"),
                "-out", os.path.join(F, "pkg_unsigned_again.exe")], check=True, stdout=subprocess.DEVNULL)

# ---------------------------------------------------------------- zips for the reader
Z = os.path.join(F, "zip")
os.makedirs(Z)
text = b"line one\r\nline two\r\n"
big = text_bytes(150000, 5) + rng.randbytes(20000)


def good_zip(path, comment=b""):
    with zipfile.ZipFile(path, "w") as z:
        folder = zipfile.ZipInfo("a/")
        folder.external_attr = (0o40755 << 16) | 0x10  # a folder entry, as zip tools write them
        z.writestr(folder, b"")
        z.writestr("a/b.txt", b"in a folder\r\n", zipfile.ZIP_DEFLATED)
        z.writestr("text.txt", text, zipfile.ZIP_STORED)
        z.writestr("big.bin", big, zipfile.ZIP_DEFLATED)
        if comment:
            z.comment = comment


good_zip(os.path.join(Z, "good.zip"))
write(os.path.join(Z, "big.bin.expected"), big)
good_zip(os.path.join(Z, "comment.zip"), b"an archive comment")
write(os.path.join(Z, "prefixed.zip"), b"JUNK" + open(os.path.join(Z, "good.zip"), "rb").read())
with zipfile.ZipFile(os.path.join(Z, "bzip2.zip"), "w") as z:
    z.writestr("x.txt", text, zipfile.ZIP_BZIP2)


def patch_central(src, dst, member, offset, fmt, value):
    """Rewrites one field of a member's central directory record."""
    b = bytearray(open(src, "rb").read())
    i = b.find(b"PK\x01\x02")
    while i >= 0:
        n = struct.unpack_from("<H", b, i + 28)[0]
        if b[i + 46:i + 46 + n].decode() == member:
            struct.pack_into(fmt, b, i + offset, value(struct.unpack_from(fmt, b, i + offset)[0]))
            write(dst, bytes(b))
            return
        i = b.find(b"PK\x01\x02", i + 4)
    raise SystemExit(f"no member {member}")


g = os.path.join(Z, "good.zip")
patch_central(g, os.path.join(Z, "encrypted.zip"), "text.txt", 8, "<H", lambda v: v | 1)
patch_central(g, os.path.join(Z, "stored_mismatch.zip"), "text.txt", 20, "<I", lambda v: v + 7)
patch_central(g, os.path.join(Z, "crc_altered.zip"), "big.bin", 16, "<I", lambda v: v ^ 0x1000)
patch_central(g, os.path.join(Z, "size_larger.zip"), "big.bin", 24, "<I", lambda v: v + 10)
patch_central(g, os.path.join(Z, "size_smaller.zip"), "big.bin", 24, "<I", lambda v: v - 10)
patch_central(g, os.path.join(Z, "huge.zip"), "text.txt", 24, "<I", lambda v: 0xFFFFFFFF)
patch_central(g, os.path.join(Z, "local_outside.zip"), "text.txt", 42, "<I", lambda v: 0x7FFFFF00)
patch_central(g, os.path.join(Z, "local_moved.zip"), "text.txt", 42, "<I", lambda v: v + 1)
with zipfile.ZipFile(os.path.join(Z, "small.zip"), "w") as z:  # the fuzz seed
    z.writestr("s.txt", b"small stored\r\n", zipfile.ZIP_STORED)
    z.writestr("d.txt", text_bytes(600, 6), zipfile.ZIP_DEFLATED)

# A zipped skin with a deflated PNG, for the skin file source of the setup build.
import zlib as _zlib
def tiny_png():
    raw = b"".join(b"\x00" + bytes([x * 60, 200, 10 * x, 255]) * 1 for x in range(1))
    rows = b"".join(b"\x00" + b"".join(bytes([x * 60, y * 80, 30, 255]) for x in range(4)) for y in range(3))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", _zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 3, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", _zlib.compress(rows, 9)) + chunk(b"IEND", b""))
write(os.path.join(F, "skin", "btn.png"), tiny_png())
with zipfile.ZipFile(os.path.join(F, "skin.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Skin.xml", b"<XSkin/>\r\n")
    z.writestr("images/Btn.png", tiny_png())
