#!/usr/bin/env python3
"""Makes a signed release of Varnel from a clean checkout (what `make release` runs).

    tools/release/release.py --version X.Y.Z --signing-key PATH [options]

Into one folder (release/X.Y.Z/ unless --out names another) it writes:
  varnel-X.Y.Z-linux-x86_64        the desktop program alone: what the self-updater installs
  varnel_X.Y.Z_amd64.deb           both programs, the menu entry and the icon, for Debian
  varnel-X.Y.Z-windows-x86_64.exe  the Windows desktop program alone: what its self-updater installs
  varnel-X.Y.Z-windows-x86_64.zip  both Windows programs, set up for portable use
  *.minisig                        a minisign signature of each file (prehashed; the trusted
                                   comment names `version:X.Y.Z`)
  latest.json                      the release feed the self-updater reads
  SHA256SUMS                       the checksum of every file above (signed too)

The programs are built with the release's public key (recreated from the secret key) and the
feed address, so the installed program trusts exactly the key that signed it.
"""

import argparse
import base64
import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import zipfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import debian_package  # noqa: E402


class Refused(Exception):
    """A release that must not be made; the text is one sentence for the person making it."""


def version_numbers(text):
    match = re.fullmatch(r"(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)", text or "")
    return tuple(int(n) for n in match.groups()) if match else None


def source_version():
    """The program's own version: the one place it is set, the top CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        match = re.search(r"^set\(VARNEL_SOURCE_VERSION (\S+)\)", f.read(), re.M)
    if not match:
        raise Refused("CMakeLists.txt does not set VARNEL_SOURCE_VERSION, so the program's own version is unknown.")
    return match.group(1)


def check_request(version, signing_key):
    """Refuses, before anything is built, what would make a release the updater cannot trust."""
    if not signing_key:
        raise Refused("No signing key was given: name the minisign secret key file with SIGNING_KEY=path.")
    if not os.path.isfile(signing_key):
        raise Refused(f"The signing key {signing_key} does not exist or is not a file.")
    if not version:
        raise Refused("No version was given: name the release's version with VERSION=X.Y.Z.")
    if version_numbers(version) is None:
        raise Refused(f"The version \"{version}\" is not three numbers like 1.2.3 (VERSION=X.Y.Z).")
    own = source_version()
    if version_numbers(version) <= version_numbers(own):
        raise Refused(f"Version {version} is not newer than the program's own version {own}.")
    status = subprocess.run(["git", "status", "--porcelain", "--untracked-files=normal"], cwd=ROOT,
                            capture_output=True, text=True)
    if status.returncode != 0:
        raise Refused("This folder is not a git checkout, so it cannot be shown to be clean.")
    if status.stdout.strip():
        raise Refused("The checkout has uncommitted or untracked changes; commit or remove them before making a release.")


def run(args, **kw):
    print("+", " ".join(args), flush=True)
    subprocess.run(args, check=True, **kw)


def public_key_of(signing_key, folder):
    """The minisign public-key file that belongs to the secret key (asks for its password if it has one)."""
    path = os.path.join(folder, "release.pub")
    run(["minisign", "-R", "-s", signing_key, "-p", path])
    with open(path, "rb") as f:
        return f.read()


def build_linux(build_dir, version, public_key, feed, ui_prebuilt, jobs):
    # The normal build's type (the programs are stripped when packed), so a compiler cache
    # shared with it serves what the version does not change.
    configure = ["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", f"-DVARNEL_VERSION={version}",
                 f"-DVARNEL_UPDATE_PUBLIC_KEY={base64.b64encode(public_key).decode()}", "-DVARNEL_DESKTOP=ON"]
    if feed:
        configure.append(f"-DVARNEL_RELEASE_FEED={feed}")
    if ui_prebuilt:
        configure.append(f"-DVARNEL_UI_PREBUILT={ui_prebuilt}")
    run(configure)
    run(["cmake", "--build", build_dir, "-j", str(jobs), "--target", "varnel", "varnel-web"])
    return cmake_cache(build_dir)


def build_windows(build_dir, version, public_key, feed, ui_prebuilt, jobs):
    deps = os.path.join(os.path.abspath(build_dir), "windows-deps.cmake")
    run([os.path.join(ROOT, "tools", "windows", "deps.sh"), deps])
    configure = ["cmake", "-S", ROOT, "-B", build_dir, f"-DCMAKE_TOOLCHAIN_FILE={ROOT}/cmake/mingw-w64.cmake",
                 "-DCMAKE_BUILD_TYPE=Release", f"-DVARNEL_WINDOWS_DEPS_FILE={deps}", f"-DVARNEL_VERSION={version}",
                 f"-DVARNEL_UPDATE_PUBLIC_KEY={base64.b64encode(public_key).decode()}"]
    if feed:
        configure.append(f"-DVARNEL_RELEASE_FEED={feed}")
    if ui_prebuilt:
        configure.append(f"-DVARNEL_UI_PREBUILT={ui_prebuilt}")
    run(configure)
    run(["cmake", "--build", build_dir, "-j", str(jobs), "--target", "varnel", "varnel-web"])
    return build_dir


def cmake_cache(build_dir):
    values = {}
    with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
        for line in f:
            match = re.match(r"^([A-Za-z0-9_]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                values[match.group(1)] = match.group(2)
    return values


def stripped_copy(source, target):
    run(["strip", "--strip-unneeded", "-o", target, source])
    os.chmod(target, 0o755)


def stripped_windows_copy(source, target):
    run(["x86_64-w64-mingw32-strip", "--strip-unneeded", "-o", target, source])


def windows_zip(build_dir, version, target, scratch):
    """The portable Windows folder: the window and browser mode, with the marker that keeps their
    data beside them."""
    top = f"Varnel-{version}"
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
        for name in ("varnel.exe", "varnel-web.exe"):
            stripped = os.path.join(scratch, name)
            stripped_windows_copy(os.path.join(build_dir, name), stripped)
            z.write(stripped, f"{top}/{name}")
        z.writestr(f"{top}/Varnel-Portable.txt",
                   "This file keeps Varnel portable: its data stays in the data folder beside varnel.exe.\r\n")


def sign(signing_key, version, files):
    """One prehashed signature per file (FILE.minisig), all in one run so a password is asked
    once; each trusted comment names the version."""
    run(["minisign", "-S", "-s", signing_key, "-t", f"version:{version}", "-m", *files])


def verify(public_key_file, files):
    """Every signature checked as the updater will: prehashed, by the built-in key."""
    for path in files:
        run(["minisign", "-V", "-H", "-q", "-p", public_key_file, "-m", path, "-x", path + ".minisig"])


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def release_feed(version, notes, date, base_url, platforms, out):
    """latest.json: {version, notes, pub_date, platforms: {target: {url, signature, sha256}}}."""
    entries = {}
    for target, name in platforms.items():
        with open(os.path.join(out, name + ".minisig"), "rb") as f:
            signature = base64.b64encode(f.read()).decode()
        entries[target] = {"url": urllib.parse.urljoin(base_url, urllib.parse.quote(name)), "signature": signature,
                           "sha256": sha256(os.path.join(out, name))}
    return {"version": version, "notes": notes, "pub_date": date, "platforms": entries}


def main(argv=None):
    parser = argparse.ArgumentParser(description="Make a signed release of Varnel.")
    parser.add_argument("--version", default="")
    parser.add_argument("--signing-key", default="")
    parser.add_argument("--out", help="the release folder (default release/VERSION)")
    parser.add_argument("--feed", help="the release feed address built in (default: the build's VARNEL_RELEASE_FEED)")
    parser.add_argument("--download-url", help="where the files will be served (default: the feed's folder)")
    parser.add_argument("--notes", help="a file holding the release notes")
    parser.add_argument("--no-windows", action="store_true", help="leave out the Windows zip (a quicker release)")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-release"),
                        help="the Linux build folder (the Windows one is beside it, ending -windows)")
    parser.add_argument("--ui-prebuilt", help="embed this built page folder instead of running Vite")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--check-only", action="store_true", help="check the request and stop")
    args = parser.parse_args(argv)

    try:
        check_request(args.version, args.signing_key)
    except Refused as refusal:
        print(f"release: {refusal}", file=sys.stderr)
        return 2
    if args.check_only:
        return 0

    version = args.version
    out = os.path.abspath(args.out or os.path.join(ROOT, "release", version))
    if os.path.exists(out) and os.listdir(out):
        print(f"release: The release folder {out} is not empty; remove it or name another with --out.", file=sys.stderr)
        return 2
    os.makedirs(out, exist_ok=True)
    signing_key = os.path.abspath(args.signing_key)

    with tempfile.TemporaryDirectory(prefix="varnel-release-") as scratch:
        public_key = public_key_of(signing_key, scratch)
        linux_dir = args.build_dir
        cache = build_linux(linux_dir, version, public_key, args.feed, args.ui_prebuilt, args.jobs)
        feed = cache["VARNEL_RELEASE_FEED"]
        base_url = args.download_url or feed.rsplit("/", 1)[0] + "/"
        if not base_url.endswith("/"):
            base_url += "/"

        program = f"varnel-{version}-linux-x86_64"
        stripped_copy(os.path.join(linux_dir, "varnel"), os.path.join(out, program))
        staged = os.path.join(scratch, "bin")
        os.mkdir(staged)
        stripped_copy(os.path.join(linux_dir, "varnel-web"), os.path.join(staged, "varnel-web"))
        deb = debian_package.build(
            version=version, out=out, scratch=scratch, root=ROOT,
            programs={"varnel": os.path.join(out, program), "varnel-web": os.path.join(staged, "varnel-web")})
        files = [os.path.join(out, program), deb]
        platforms = {"linux-x86_64": program}

        if not args.no_windows:
            windows_dir = build_windows(args.build_dir + "-windows", version, public_key, args.feed,
                                        args.ui_prebuilt or os.path.join(linux_dir, "ui-dist"), args.jobs)
            # An installed varnel.exe replaces itself with this file; the zip is for portable use.
            windows_program = os.path.join(out, f"varnel-{version}-windows-x86_64.exe")
            stripped_windows_copy(os.path.join(windows_dir, "varnel.exe"), windows_program)
            archive = os.path.join(out, f"varnel-{version}-windows-x86_64.zip")
            windows_zip(windows_dir, version, archive, scratch)
            files += [windows_program, archive]
            platforms["windows-x86_64"] = os.path.basename(windows_program)

        sign(signing_key, version, files)
        public_key_file = os.path.join(scratch, "release.pub")
        verify(public_key_file, files)
        shutil.copy(public_key_file, os.path.join(out, "release.pub"))

        notes = None
        if args.notes:
            with open(args.notes, encoding="utf-8") as f:
                notes = f.read().strip() or None
        date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        with open(os.path.join(out, "latest.json"), "w") as f:
            json.dump(release_feed(version, notes, date, base_url, platforms, out), f, indent=2)
            f.write("\n")

        sums = sorted(os.path.basename(p) for p in files + [p + ".minisig" for p in files]) + ["latest.json",
                                                                                                 "release.pub"]
        with open(os.path.join(out, "SHA256SUMS"), "w") as f:
            for name in sums:
                f.write(f"{sha256(os.path.join(out, name))}  {name}\n")
        sign(signing_key, version, [os.path.join(out, "SHA256SUMS")])
        verify(public_key_file, [os.path.join(out, "SHA256SUMS")])

    print(f"release: Varnel {version} is in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
