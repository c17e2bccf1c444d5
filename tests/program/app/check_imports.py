"""Lists the program's static imports (objdump -p) and fails on any DLL outside the allow-list:
an elevated program started from a download folder must import only DLLs that Windows takes
from its KnownDLLs, never from the program's folder. shell32 and shlwapi are KnownDLLs too, but
loaded only when first needed (their load is a visible part of the start-up): they must not be
static imports either."""

import re
import subprocess
import sys

ALLOWED = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
    "ole32.dll", "oleaut32.dll", "comdlg32.dll", "msvcrt.dll", "imm32.dll", "rpcrt4.dll",
}


def imports(objdump, exe):
    out = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    return [m.group(1).lower() for m in re.finditer(r"DLL Name:\s*(\S+)", out)]


def main():
    objdump, exe = sys.argv[1], sys.argv[2]
    found = imports(objdump, exe)
    print("imports: " + " ".join(found))
    if not found:
        print("no imports found: not a PE file?")
        return 1
    unexpected = sorted(set(found) - ALLOWED)
    if unexpected:
        print("imports outside the KnownDLLs allow-list: " + " ".join(unexpected))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
