"""The Debian package of a release: both programs with their manual pages, the menu entry and
the icon, with its dependencies read from the libraries the programs actually link
(dpkg-shlibdeps)."""

import datetime
import email.utils
import gzip
import os
import shutil
import subprocess

MAINTAINER = "Varnel developers <releases@varnel.app>"
DESCRIPTION = """\
Private, offline personal finance
 Books, accounts, transactions, loans, investments, recurring payments, IOUs
 and a monthly to-pay list, kept in one encrypted database on this computer.
 .
 varnel is the desktop program; varnel-web serves the same program to a
 browser on 127.0.0.1 only."""


def _install(source, target, mode):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(source, target)
    os.chmod(target, mode)


def _write(target, text, mode=0o644, compress=False):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    data = text.encode()
    if compress:
        # No timestamp in the header: the same text gives the same bytes.
        data = gzip.compress(data, 9, mtime=0)
    with open(target, "wb") as f:
        f.write(data)
    os.chmod(target, mode)


def _architecture():
    return subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True, text=True).stdout.strip()


def _depends(scratch, binaries):
    """`Depends` as dpkg-shlibdeps reads it from the binaries' linked libraries."""
    work = os.path.join(scratch, "shlibdeps")
    os.makedirs(os.path.join(work, "debian"), exist_ok=True)
    # dpkg-shlibdeps reads the source package's control file; a minimal one is enough.
    _write(os.path.join(work, "debian", "control"), "Source: varnel\n\nPackage: varnel\nArchitecture: any\n")
    found = subprocess.run(["dpkg-shlibdeps", "-O", "--warnings=0", *binaries], cwd=work, check=True,
                           capture_output=True, text=True).stdout
    for line in found.splitlines():
        if line.startswith("shlibs:Depends="):
            return line.split("=", 1)[1]
    raise RuntimeError("dpkg-shlibdeps named no dependencies")


def build(version, out, scratch, root, programs):
    """Writes varnel_{version}_{arch}.deb into `out` and returns its path. `programs` maps each
    installed name (under /usr/bin) to its stripped binary."""
    arch = _architecture()
    tree = os.path.join(scratch, "deb")
    for name, binary in programs.items():
        _install(binary, os.path.join(tree, "usr", "bin", name), 0o755)
    desktop = os.path.join(root, "host", "desktop")
    _install(os.path.join(desktop, "app.varnel.desktop.desktop"),
             os.path.join(tree, "usr", "share", "applications", "app.varnel.desktop.desktop"), 0o644)
    _install(os.path.join(desktop, "app.varnel.desktop.svg"),
             os.path.join(tree, "usr", "share", "icons", "hicolor", "scalable", "apps", "app.varnel.desktop.svg"), 0o644)
    for name in programs:
        with open(os.path.join(root, "tools", "release", "man", f"{name}.1"), encoding="utf-8") as f:
            page = f.read().replace("@VERSION@", version)
        _write(os.path.join(tree, "usr", "share", "man", "man1", f"{name}.1.gz"), page, compress=True)
    doc = os.path.join(tree, "usr", "share", "doc", "varnel")
    _write(os.path.join(doc, "copyright"),
           "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
           "Upstream-Name: varnel\n\nFiles: *\n"
           f"Copyright: {datetime.date.today().year} Varnel developers\nLicense: proprietary\n"
           " All rights reserved.\n")
    _write(os.path.join(doc, "changelog.gz"),
           f"varnel ({version}) stable; urgency=medium\n\n  * Release {version}.\n\n"
           f" -- {MAINTAINER}  {email.utils.formatdate(usegmt=False)}\n", compress=True)

    depends = _depends(scratch, [os.path.join(tree, "usr", "bin", name) for name in programs])
    size_kib = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(tree) for f in files) // 1024 + 1
    control = (f"Package: varnel\nVersion: {version}\nArchitecture: {arch}\nMaintainer: {MAINTAINER}\n"
               f"Installed-Size: {size_kib}\nDepends: {depends}\nRecommends: gnome-keyring, xdg-utils\n"
               f"Section: misc\nPriority: optional\nHomepage: https://varnel.app\nDescription: {DESCRIPTION}\n")
    _write(os.path.join(tree, "DEBIAN", "control"), control)
    for folder, dirs, _ in os.walk(tree):
        for d in dirs:
            os.chmod(os.path.join(folder, d), 0o755)
    target = os.path.join(out, f"varnel_{version}_{arch}.deb")
    subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", tree, target], check=True)
    return target
