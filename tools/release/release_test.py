#!/usr/bin/env python3
"""A release made as a user makes one, from a clean copy of these sources, then checked as the
people who receive it will use it.

usage: release_test.py SOURCE_DIR BUILD_DIR

BUILD_DIR is the normal build: its page (ui-dist) is embedded instead of running Vite again. To
keep the run short the release leaves out the Windows zip (make test-windows covers that build)
and builds only the two programs.

Checks:
  - the three refusals (no key, a version not newer than the program's own, a dirty checkout);
  - the folder's files, latest.json in the updater's shape, SHA256SUMS, every signature
    prehashed with `version:X.Y.Z` in its trusted comment;
  - the .deb: its files and control fields, lintian without errors, and its varnel-web,
    extracted into a scratch folder, answering db_status in browser mode;
  - the self-update on real release output: version N built with a throwaway key and a feed on
    127.0.0.1 finds, verifies, installs and restarts into the release N+1; the same release
    re-signed by another key, or signed naming an older version, is refused and the program
    file stays as it was.
"""

import base64
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import unittest
import urllib.request

SOURCE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
BUILD = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
sys.path.insert(0, os.path.join(SOURCE, "app"))
import desktop_window_test as window  # noqa: E402  (the window driver and its X server)

SKIPPED = 77


def numbers(version):
    return tuple(int(n) for n in version.split("."))


def own_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"^set\(VARNEL_SOURCE_VERSION (\S+)\)", f.read(), re.M).group(1)


def next_version(version):
    major, minor, patch = numbers(version)
    return f"{major}.{minor}.{patch + 1}"


def sh(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


def clean_checkout(target):
    """These sources as they stand (committed or not), as a fresh clone with nothing to commit."""
    files = sh(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=SOURCE).stdout
    for name in filter(None, files.split("\0")):
        source = os.path.join(SOURCE, name)
        if not os.path.lexists(source):
            continue  # deleted, not yet committed
        os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
        shutil.copy2(source, os.path.join(target, name), follow_symlinks=False)
    # The installed page tools (ignored by git, like in any clone after npm ci).
    os.symlink(os.path.join(SOURCE, "node_modules"), os.path.join(target, "node_modules"))
    git = ["git", "-c", "user.name=Release test", "-c", "user.email=release-test@localhost"]
    sh(git + ["init", "-q", "-b", "main"], cwd=target)
    # .gitignore names the folder; here it is a link to one.
    with open(os.path.join(target, ".git", "info", "exclude"), "a") as f:
        f.write("/node_modules\n")
    sh(git + ["add", "-A"], cwd=target)
    sh(git + ["commit", "-q", "-m", "release test"], cwd=target)


def cmake_cache(build_dir):
    values = {}
    with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
        for line in f:
            match = re.match(r"^([A-Za-z0-9_]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                values[match.group(1)] = match.group(2)
    return values


def compiler_cache_env():
    """The normal build's compiler cache for the release's builds: the copy's files hash as the
    checkout's do (paths relative to it), so only what the version changes is compiled."""
    env = dict(os.environ)
    cache = cmake_cache(BUILD)
    for language in ("C", "CXX"):
        launcher = cache.get(f"CMAKE_{language}_COMPILER_LAUNCHER")
        if launcher:
            env.setdefault(f"CMAKE_{language}_COMPILER_LAUNCHER", launcher)
    env.setdefault("CCACHE_BASEDIR", SOURCE)
    env.setdefault("CCACHE_NOHASHDIR", "1")
    return env


def public_key_setting(path):
    with open(path, "rb") as f:
        return base64.b64encode(f.read()).decode()


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Inside the build folder, at the same place every run, so a compiler cache finds the
        # earlier run's objects.
        cls.scratch = os.path.join(BUILD, "release-test")
        shutil.rmtree(cls.scratch, ignore_errors=True)
        os.makedirs(cls.scratch)
        cls.src = os.path.join(cls.scratch, "src")
        clean_checkout(cls.src)
        cls.keys = os.path.join(cls.scratch, "keys")
        os.mkdir(cls.keys)
        for name in ("release", "other"):
            sh(["minisign", "-G", "-W", "-p", os.path.join(cls.keys, f"{name}.pub"),
                "-s", os.path.join(cls.keys, f"{name}.key")])
        cls.served = os.path.join(cls.scratch, "served")
        os.mkdir(cls.served)
        cls.host = window.ReleaseHost(cls.served)
        cls.feed = f"{cls.host.url}/latest.json"
        cls.own = own_version()
        cls.next = next_version(cls.own)
        cls.out = os.path.join(cls.scratch, "release-out")
        cls.made = cls.release(cls.next, os.path.join(cls.keys, "release.key"), out=cls.out)
        if cls.made.returncode != 0:
            raise AssertionError("the release failed:\n" + cls.made.stdout[-4000:] + cls.made.stderr[-4000:])
        print(f"release folder {cls.out}:", *sorted(os.listdir(cls.out)), sep="\n  ", flush=True)

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def release(cls, version, key, out=None, extra=()):
        args = [sys.executable, os.path.join(cls.src, "tools", "release", "release.py"), "--version", version,
                "--signing-key", key, "--no-windows", "--feed", cls.feed, "--ui-prebuilt", os.path.join(BUILD, "ui-dist"),
                "--jobs", os.environ.get("JOBS", "2"),
                *extra]
        if out:
            args += ["--out", out]
        return subprocess.run(args, cwd=cls.src, capture_output=True, text=True, env=compiler_cache_env())

    def file(self, name):
        return os.path.join(self.out, name)

    # --- refusals ---------------------------------------------------------------------------

    def test_a_refusals_each_say_one_sentence_and_make_nothing(self):
        key = os.path.join(self.keys, "release.key")
        cases = [
            ("no key", self.next, "", None,
             "release: No signing key was given: name the minisign secret key file with SIGNING_KEY=path.\n"),
            ("a key file that is not there", self.next, os.path.join(self.keys, "missing.key"), None,
             f"release: The signing key {os.path.join(self.keys, 'missing.key')} does not exist or is not a file.\n"),
            ("the program's own version", self.own, key, None,
             f"release: Version {self.own} is not newer than the program's own version {self.own}.\n"),
            ("an older version", "0.0.1", key, None,
             f"release: Version 0.0.1 is not newer than the program's own version {self.own}.\n"),
            ("no version", "", key, None,
             "release: No version was given: name the release's version with VERSION=X.Y.Z.\n"),
            ("not a version", "1.2", key, None,
             "release: The version \"1.2\" is not three numbers like 1.2.3 (VERSION=X.Y.Z).\n"),
            ("a changed file", self.next, key, "README.md",
             "release: The checkout has uncommitted or untracked changes; commit or remove them before making a "
             "release.\n"),
            ("a new file", self.next, key, "notes.txt",
             "release: The checkout has uncommitted or untracked changes; commit or remove them before making a "
             "release.\n"),
        ]
        for name, version, signing_key, touched, message in cases:
            with self.subTest(name):
                if touched:
                    with open(os.path.join(self.src, touched), "a") as f:
                        f.write("changed\n")
                out = os.path.join(self.scratch, "refused")
                try:
                    refused = self.release(version, signing_key, out=out)
                finally:
                    if touched:
                        sh(["git", "checkout", "-q", "--", "."], cwd=self.src)
                        sh(["git", "clean", "-qfd"], cwd=self.src)
                self.assertEqual(refused.returncode, 2, refused.stdout + refused.stderr)
                self.assertEqual(refused.stderr, message)
                self.assertFalse(os.path.exists(out))

    # --- the release folder -----------------------------------------------------------------

    def test_b_the_folder_holds_each_file_with_its_signature_and_the_feed(self):
        v = self.next
        program, deb = f"varnel-{v}-linux-x86_64", f"varnel_{v}_amd64.deb"
        self.assertEqual(sorted(os.listdir(self.out)), sorted(
            [program, program + ".minisig", deb, deb + ".minisig", "latest.json", "release.pub", "SHA256SUMS",
             "SHA256SUMS.minisig"]))
        with open(self.file("release.pub"), "rb") as f, open(os.path.join(self.keys, "release.pub"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        for name in (program, deb, "SHA256SUMS"):
            with self.subTest(name):
                # -H: only a prehashed signature passes; -Q prints the trusted comment.
                checked = sh(["minisign", "-V", "-H", "-Q", "-p", self.file("release.pub"), "-m", self.file(name)])
                self.assertEqual(checked.stdout.strip(), f"version:{v}")

        with open(self.file("latest.json")) as f:
            feed = json.load(f)
        self.assertEqual(set(feed), {"version", "notes", "pub_date", "platforms"})
        self.assertEqual(feed["version"], v)
        self.assertRegex(feed["pub_date"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertEqual(set(feed["platforms"]), {"linux-x86_64"})
        entry = feed["platforms"]["linux-x86_64"]
        self.assertEqual(entry["url"], f"{self.host.url}/{program}")
        with open(self.file(program + ".minisig"), "rb") as f:
            self.assertEqual(base64.b64decode(entry["signature"]), f.read())
        with open(self.file(program), "rb") as f:
            self.assertEqual(entry["sha256"], hashlib.sha256(f.read()).hexdigest())

        with open(self.file("SHA256SUMS")) as f:
            sums = dict(reversed(line.split("  ", 1)) for line in f.read().splitlines())
        self.assertEqual(set(sums), set(os.listdir(self.out)) - {"SHA256SUMS", "SHA256SUMS.minisig"})
        for name, digest in sums.items():
            with open(self.file(name), "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest, name)

    # --- the Debian package -----------------------------------------------------------------

    def test_c_the_package_holds_both_programs_the_menu_entry_and_the_icon(self):
        deb = self.file(f"varnel_{self.next}_amd64.deb")
        listing = sh(["dpkg-deb", "--contents", deb]).stdout.splitlines()
        files = {line.split()[-1].lstrip(".") for line in listing if not line.startswith("d")}
        self.assertEqual(files, {"/usr/bin/varnel", "/usr/bin/varnel-web",
                                 "/usr/share/applications/app.varnel.desktop.desktop",
                                 "/usr/share/icons/hicolor/scalable/apps/app.varnel.desktop.svg",
                                 "/usr/share/doc/varnel/copyright", "/usr/share/doc/varnel/changelog.gz",
                                 "/usr/share/man/man1/varnel.1.gz", "/usr/share/man/man1/varnel-web.1.gz"})
        for line in listing:
            self.assertIn("root/root", line)
            if not line.startswith("d") and line.split()[-1].startswith("./usr/bin/"):
                self.assertTrue(line.startswith("-rwxr-xr-x"), line)

        fields = {name: sh(["dpkg-deb", "--field", deb, name]).stdout.strip()
                  for name in ("Package", "Version", "Architecture", "Depends", "Maintainer", "Description")}
        self.assertEqual(fields["Package"], "varnel")
        self.assertEqual(fields["Version"], self.next)
        self.assertEqual(fields["Architecture"], "amd64")
        # Read from the libraries the programs link, not written by hand.
        depends = {d.strip().split()[0] for d in fields["Depends"].split(",")}
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libsecret-1-0", "libsodium23",
                        "libcurl4", "libssl3", "libargon2-1", "libbrotli1"):
            self.assertIn(library, depends)
        self.assertTrue(fields["Description"].startswith("Private, offline personal finance"))

    def test_d_lintian_reports_no_error(self):
        if shutil.which("lintian") is None:
            self.fail("lintian is not installed (make deps installs it)")
        checked = subprocess.run(["lintian", "--tag-display-limit", "0", self.file(f"varnel_{self.next}_amd64.deb")],
                                 capture_output=True, text=True)
        errors = [line for line in checked.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], checked.stdout)

    def test_e_the_extracted_package_starts_in_browser_mode_and_answers_db_status(self):
        root = os.path.join(self.scratch, "extracted")
        sh(["dpkg-deb", "--extract", self.file(f"varnel_{self.next}_amd64.deb"), root])
        web = os.path.join(root, "usr", "bin", "varnel-web")
        for program in (web, os.path.join(root, "usr", "bin", "varnel")):
            self.assertEqual(sh([program, "--version"], env=dict(os.environ, DISPLAY="")).stdout, f"{self.next}\n")

        data = os.path.join(self.scratch, "extracted-data")
        env = dict(os.environ, VARNEL_DATA_DIR=data, HOME=self.scratch)
        process = subprocess.Popen([web, "--port", "0", "--no-open"], env=env, stdout=subprocess.PIPE, text=True)
        try:
            line = process.stdout.readline()
            match = re.fullmatch(r"Varnel is running at (http://127\.0\.0\.1:\d+)/#token=([0-9a-f]{64})\n", line)
            self.assertTrue(match, line)
            request = urllib.request.Request(f"{match.group(1)}/ipc/db_status", data=b"{}", method="POST",
                                             headers={"Authorization": f"Bearer {match.group(2)}",
                                                      "Content-Type": "application/json"})
            with urllib.request.urlopen(request, timeout=30) as answer:
                self.assertEqual(json.loads(answer.read()), {"ok": {"mode": "portable", "locked": True,
                                                                    "needsSetup": True, "remembered": False}})
        finally:
            process.terminate()
            process.wait(timeout=30)

    # --- the self-update from release output ------------------------------------------------

    def test_f_version_n_updates_itself_to_the_release_and_refuses_the_two_forgeries(self):
        if window.X is None or window.X.display is None:
            self.skipTest("no X server")
        # Version N as a user's copy would be built: the release key and the feed are the build
        # folder's cache settings. The release's own build folder, set back to the program's own
        # version, so only what the version changes is compiled again.
        build_n = os.path.join(self.src, "build-release")
        cache = cmake_cache(build_n)
        self.assertEqual(cache["VARNEL_UPDATE_PUBLIC_KEY"], public_key_setting(os.path.join(self.keys, "release.pub")))
        self.assertEqual(cache["VARNEL_RELEASE_FEED"], self.feed)
        sh(["cmake", "-S", self.src, "-B", build_n, "-DVARNEL_VERSION="])
        sh(["cmake", "--build", build_n, "-j", os.environ.get("JOBS", "2"), "--target", "varnel"])

        folder = os.path.join(self.scratch, "update")
        os.makedirs(os.path.join(folder, "install"))
        program = os.path.join(folder, "install", "varnel")
        shutil.copy2(os.path.join(build_n, "varnel"), program)
        with open(program, "rb") as f:
            old = f.read()
        name = f"varnel-{self.next}-linux-x86_64"
        with open(self.file(name), "rb") as f:
            new = f.read()

        def serve(signature_of):
            """The release folder as published, with the program's signature from `signature_of`."""
            for entry in os.listdir(self.out):
                shutil.copy2(self.file(entry), os.path.join(self.served, entry))
            feed_path = os.path.join(self.served, "latest.json")
            with open(feed_path) as f:
                feed = json.load(f)
            if signature_of:
                signature = os.path.join(self.scratch, "forged.minisig")
                key, comment = signature_of
                sh(["minisign", "-S", "-s", os.path.join(self.keys, key), "-t", comment,
                    "-m", os.path.join(self.served, name), "-x", signature])
                with open(signature, "rb") as f:
                    feed["platforms"]["linux-x86_64"]["signature"] = base64.b64encode(f.read()).decode()
                with open(feed_path, "w") as f:
                    json.dump(feed, f)

        # No VARNEL_UPDATE_* variables: the program's own built-in settings are what is tested.
        env = {k: v for k, v in window.window_env(folder).items() if not k.startswith("VARNEL_UPDATE_")}
        w = window.Window(folder, env, binary=program)
        restarted = []
        try:
            window.wait_for("the page", lambda: True if w.script("return document.readyState") == "complete" else None)
            self.assertEqual(w.bridge("shell", "app_version", {}), {"ok": self.own})
            forgeries = [
                ("signed by another key", ("other.key", f"version:{self.next}"),
                 "The update was refused: the update was signed with another key ("),
                ("signed naming an older version", ("release.key", f"version:{self.own}"),
                 f"The update was refused: its signature does not name version {self.next}. Nothing was installed."),
            ]
            for case, signature_of, refusal in forgeries:
                with self.subTest(case):
                    serve(signature_of)
                    self.assertEqual(w.bridge("shell", "update_check", {})["ok"]["version"], self.next)
                    answer = w.bridge("shell", "update_install", {"version": self.next})
                    self.assertTrue(answer.get("error", "").startswith(refusal), answer)
                    with open(program, "rb") as f:
                        self.assertEqual(f.read(), old)

            serve(None)
            self.assertEqual(w.bridge("shell", "update_check", {})["ok"]["version"], self.next)
            self.assertEqual(w.bridge("shell", "update_install", {"version": self.next}), {"ok": None})
            with open(program, "rb") as f:
                self.assertEqual(f.read(), new)
            w.script("setTimeout(() => window.webkit.messageHandlers.varnel.postMessage("
                     "{kind: 'shell', name: 'restart', args: {}}).catch(() => {}), 200); return true")
            restarted = window.wait_for("the restarted program", lambda: window.processes_running(program) or None,
                                        timeout=60)
        finally:
            w.close()
        for pid in restarted:
            os.kill(pid, 15)
        window.wait_for("the restarted program to end", lambda: None if window.processes_running(program) else True)

        w = window.Window(folder, env, binary=program)
        try:
            self.assertEqual(w.bridge("shell", "app_version", {}), {"ok": self.next})
        finally:
            w.close()
            for pid in window.processes_running(program):
                os.kill(pid, 9)


def main():
    if not SOURCE or not BUILD:
        print(f"usage: {sys.argv[0]} SOURCE_DIR BUILD_DIR", file=sys.stderr)
        return 2
    window.X = window.XServer()
    try:
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(Release)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        return 0 if result.wasSuccessful() else 1
    finally:
        window.X.stop()


if __name__ == "__main__":
    sys.exit(main())
