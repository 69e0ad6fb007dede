#!/usr/bin/python3
"""Checks the Windows program's folder as Windows will see it:

- every .exe and .dll is 64-bit, relocatable with high-entropy ASLR, and has
  data pages not executable (DEP);
- the program is a window program (no console), carries its icon and its
  version information, and was built with the stack protector;
- the folder holds what the program loads at run time.

    check-pe.py FOLDER VERSION TITLE
"""
import os
import sys

import pefile

DYNAMIC_BASE = 0x0040
HIGH_ENTROPY_VA = 0x0020
NX_COMPAT = 0x0100


def fail(message):
    print(f"check-pe: {message}", file=sys.stderr)
    sys.exit(1)


def main(folder, version, title):
    needed = ["wiener-rosenblueth.exe", "qt.conf", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
              "platforms/qwindows.dll", "styles/qmodernwindowsstyle.dll", "translations/qtbase_ru.qm",
              "help/Tib.hlp", "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll", "libssp-0.dll"]
    for name in needed:
        if not os.path.isfile(os.path.join(folder, name)):
            fail(f"{name} is missing from {folder}")

    images = []
    for root, _, files in os.walk(folder):
        images += [os.path.join(root, f) for f in files if f.lower().endswith((".exe", ".dll"))]
    for path in sorted(images):
        pe = pefile.PE(path, fast_load=True)
        name = os.path.relpath(path, folder)
        if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
            fail(f"{name} is not a 64-bit image")
        flags = pe.OPTIONAL_HEADER.DllCharacteristics
        for bit, what in ((DYNAMIC_BASE, "dynamic base"), (HIGH_ENTROPY_VA, "high-entropy VA"),
                          (NX_COMPAT, "NX compatibility")):
            if not flags & bit:
                fail(f"{name} lacks {what}")
        pe.close()

    exe = pefile.PE(os.path.join(folder, "wiener-rosenblueth.exe"))
    if exe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        fail("the program is not a window program: a console would open with it")
    resources = getattr(exe, "DIRECTORY_ENTRY_RESOURCE", None)
    kinds = {e.id for e in resources.entries} if resources else set()
    for kind, what in ((pefile.RESOURCE_TYPE["RT_GROUP_ICON"], "icon"),
                       (pefile.RESOURCE_TYPE["RT_VERSION"], "version information")):
        if kind not in kinds:
            fail(f"the program has no {what}")
    strings = {}
    for info in getattr(exe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    if strings.get("ProductName") != title or strings.get("FileVersion") != version:
        fail(f"the version information reads {strings!r}")
    fixed = exe.VS_FIXEDFILEINFO[0]
    numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16]
    if ".".join(map(str, numbers)) != version:
        fail(f"the file version is {numbers}")
    imported = {(d.dll.decode().lower(), i.name.decode() if i.name else "")
                for d in getattr(exe, "DIRECTORY_ENTRY_IMPORT", []) for i in d.imports}
    if ("libssp-0.dll", "__stack_chk_fail") not in imported:
        fail("the program was built without the stack protector")
    print(f"check-pe: {len(images)} images 64-bit with ASLR (high entropy) and DEP; the program a window "
          f"program with its icon, version {version} and the stack protector")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
