#!/usr/bin/env python3
"""Makes the packages of the setup window's end-to-end tests: the x86_64
setup program with a small test skin (PNG images, hosted edit box and
RichEdit, progress bar, statics), a package script with the events, language
files and a 7z of a few files, packed by tools/make_setup_package.py."""
import importlib.util
import os
import random
import struct
import subprocess
import zlib

import fixture_lib
from fixture_lib import write

a, packer, F = fixture_lib.start()
rng = random.Random(2626)


def png(width, height, colour):
    """An RGBA PNG the setup program's reader decodes (8-bit, filter 0)."""
    r, g, b = colour
    rows = b"".join(b"\x00" + bytes([r, g, b, 255]) * width for _ in range(height))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


SKIN = """<?xml version="1.0" encoding="utf-8"?>
<XSkin>
  <Head>
    <WindowSize Width="420" Height="300"/>
  </Head>
  <Body>
    <Static Name="background" Align="client" Image="back.png" ImageType="stretch">
      <Static Name="STATIC_LANG" ID="IDC_LANG" Align="top" Height="20" Text="$LANG_NAME"/>
      <Button Name="exit" ID="CMD_EXIT" Command="CMD_EXIT" Align="top" Height="24" Image="button.png"/>
      <Button Name="language" ID="CMD_SELECT_LANG" Command="CMD_SELECT_LANG" Align="top" Height="24" Image="button.png"/>
      <Static Name="STATIC_CUR_FILE_NAME" ID="STATIC_CUR_FILE_NAME" Align="top" Height="20"/>
      <Static Name="STATIC_INSTALL_STATE" ID="STATIC_INSTALL_STATE" Align="top" Height="20"/>
      <Progress Name="PROGRESS_INSTALL" ID="PROGRESS_INSTALL" Align="top" Height="12" Min="0" Max="1000"
                BackImage="back.png" FrontImage="button.png"/>
      <ListBox Name="LISTBOX_FILES" ID="LISTBOX_FILES" Align="top" Height="60" ListItemHeight="16"/>
      <Window Name="EDIT_FOLDER" ID="IDC_EDIT" Align="top" Height="22" WindowClass="Edit" WindowStyle="WS_CHILD,WS_VISIBLE,WS_TABSTOP"/>
      <Window Name="RICH_LICENCE" ID="IDC_RICH" Align="client" WindowClass="RichEdit20W"
              WindowStyle="WS_CHILD,WS_VISIBLE,WS_TABSTOP,ES_MULTILINE,ES_READONLY"/>
    </Static>
  </Body>
</XSkin>
"""

# The events every package script answers; SCENARIO_CODE comes first.
EVENTS = """
int opened = 0;
void OnEnterKey() {
  Say("enter");
  if (ASK_ON_ENTER == 1) { MessageBox("Continue?", MB_YESNO); Say("answered"); }
}
void OnBeforeExtract() { Say("before"); }
void OnSuccess() {
  Say("state:" + GetText(STATIC_INSTALL_STATE));
  Say("current:" + GetText(STATIC_CUR_FILE_NAME));
  Say("success");
  AfterSuccess();
}
void OnFailed(string text) { Say("failed:" + text); DoExit(9); }
void OnInitDone() { Say("lang:" + GetText(IDC_LANG)); AfterInit(); }
SetEventHandler(SKINEVENT_ONINIT, "OnInitDone();");
Say("main script");
"""

SCENARIOS = {
    # Hidden from its initialisation on: extracts and ends with the script's code.
    "silent": """
void AfterInit() { ShowMainWindow(0); StartInstall(); }
void AfterSuccess() { DoExit(5); }
string OnOpenFileToWrite(string name) {
  Say("open:" + name);
  if (name == "skip.txt") return "";
  if (name == "redir.txt") return "redirected.txt";
  return "";
}
string OnGetLanguage() { return ""; }
""",
    # Visible; a DoExit while files are being written must not end the run.
    "close": """
void AfterInit() { StartInstall(); }
void AfterSuccess() { }
string OnOpenFileToWrite(string name) { opened = opened + 1; if (opened == 1) DoExit(3); return ""; }
string OnGetLanguage() { return ""; }
""",
    # Visible and idle: the test drives it.
    "idle": """
void AfterInit() { }
void AfterSuccess() { }
string OnOpenFileToWrite(string name) { return 1; }
string OnGetLanguage() { return ""; }
""",
}
# Every line starts with the run's tag (the first parameter of the command
# line), so a test hears only its own run.
PRELUDE = 'string TAG = GetParam(0);\nvoid Say(string text) { Debug(TAG + "|" + text); }\n'
for name in list(SCENARIOS):
    SCENARIOS[name] = PRELUDE + "int ASK_ON_ENTER = 0;\n" + SCENARIOS[name]
# Enter shows a message box through a built-in.
SCENARIOS["box"] = SCENARIOS["idle"].replace("ASK_ON_ENTER = 0", "ASK_ON_ENTER = 1")
# The silent script's OnOpenFileToWrite answers "" for the plain names: an
# empty answer skips, so it redirects those to their proposed path instead.
SCENARIOS["silent"] = SCENARIOS["silent"].replace('  return "";\n}', '  return 1;\n}')
SCENARIOS["close"] = SCENARIOS["close"].replace('return ""; }\nstring OnGetLanguage', 'return 1; }\nstring OnGetLanguage')
for lang in ("ENGLISH", "Korean", "Nowhere", "Arabic"):
    SCENARIOS["lang_" + lang] = SCENARIOS["idle"].replace('OnGetLanguage() { return ""; }',
                                                          'OnGetLanguage() { return "%s"; }' % lang)

LANGS = {
    "English.lang": "[GENERAL]\r\nIS_RIGHT_TO_LEFT_TEXT=0\r\n[INSTALLER]\r\nLANG_NAME=English\r\n"
                    "MSG_FILE_OPEN_ERROR=Cannot open ${str1}[br]Retry?\r\n",
    "Korean.lang": "[GENERAL]\r\nIS_RIGHT_TO_LEFT_TEXT=0\r\n[INSTALLER]\r\nLANG_NAME=\ud55c\uad6d\uc5b4\r\n",
    "Arabic.lang": "[GENERAL]\r\nIS_RIGHT_TO_LEFT_TEXT=1\r\n[INSTALLER]\r\nLANG_NAME=\u0627\u0644\u0639\u0631\u0628\u064a\u0629\r\n",
}


def data_dir(name, script, skin_file="skin.xml"):
    d = os.path.join(F, "src", name)
    cfg = ("[config]\r\nname_eng=Nimbrafocus\r\ntitle=Nimbrafocus Test Setup\r\nlang_folder=langs\r\n"
           "skin_file_name=%s\r\nconfig_script=main.xs\r\napp_version=5.0.4\r\ndefault_lang=English\r\n"
           "inst_path=%%TEMP%%\\nf-setup-window\r\nlaunch_in_temp=0\r\n" % skin_file)
    write(os.path.join(d, "setup.ini"), cfg.encode())
    write(os.path.join(d, "skin.xml"), SKIN.encode())
    write(os.path.join(d, "back.png"), png(8, 8, (240, 240, 250)))
    write(os.path.join(d, "button.png"), png(12, 6, (40, 120, 200)))
    write(os.path.join(d, "main.xs"), (script + EVENTS).encode())
    for n, body in LANGS.items():
        write(os.path.join(d, "langs", n), body.encode("utf-8"))
    return d


# The product: a few small files, one of some size, and a name with a quote.
product = os.path.join(F, "src", "product")
write(os.path.join(product, "readme.txt"), b"Nimbrafocus test product\r\n")
write(os.path.join(product, "skip.txt"), b"never written\r\n")
write(os.path.join(product, "redir.txt"), b"redirected file\r\n")
write(os.path.join(product, "it's.txt"), b"quoted name\r\n")
write(os.path.join(product, "bin", "big.bin"), bytes(rng.getrandbits(8) for _ in range(3 * 1024 * 1024)))
archive = os.path.join(F, "product.7z")
subprocess.run(["7zz", "a", "-bd", "-y", "-mx=1", archive, "."], cwd=product, check=True,
               stdout=subprocess.DEVNULL)

# The same archive damaged inside its packed data.
damaged = bytearray(open(archive, "rb").read())
damaged[32] = 0x05  # the first LZMA2 chunk's control byte: no such chunk kind
write(os.path.join(F, "damaged.7z"), bytes(damaged))


STUB = open(a.stub, "rb").read()


def package(name, data, archive_path=archive, config="setup.ini"):
    zip_path = os.path.join(F, "src", name + ".zip")
    packer.make_data_zip(data, zip_path)
    parts = [open(archive_path, "rb").read(), open(zip_path, "rb").read()]
    write(os.path.join(F, name + ".exe"), packer.build_package(STUB, *parts, config))


for scenario, script in SCENARIOS.items():
    package("win_" + scenario, data_dir(scenario, script))
package("win_badarchive", data_dir("badarchive", SCENARIOS["silent"]), os.path.join(F, "damaged.7z"))
package("win_noskin", data_dir("noskin", SCENARIOS["idle"], "missing.xml"))

# A package whose bytes were changed after packing: the integrity check fails.
bad = bytearray(open(os.path.join(F, "win_idle.exe"), "rb").read())
bad[len(bad) // 2] ^= 0xFF
write(os.path.join(F, "win_damaged.exe"), bytes(bad))

# The shipped setup data (configuration, skin and its drawn images, scripts,
# languages, licence) over the small product: what the skin's page tests load.
found = importlib.util.spec_from_file_location(
    "ketterlin", os.path.join(os.path.dirname(os.path.abspath(a.packer)), "make_ketterlin_package.py"))
ketterlin = importlib.util.module_from_spec(found)
found.loader.exec_module(ketterlin)
shipped = os.path.join(F, "src", "shipped")
ketterlin.stage_data(shipped, "5.04", "50400")
package("win_shipped", shipped, config="skerl.config")
