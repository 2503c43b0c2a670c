#!/usr/bin/env python3
"""The real desktop window under Xvfb, driven through WebKitWebDriver.

usage: desktop_window_test.py PATH_TO_VARNEL [SCREENSHOT.png]

Starts its own X server; exits 77 (skipped) only when no X server can be started. Every wait
polls observable state (page text, files the program writes) with a deadline.
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

VARNEL = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
SCREENSHOT = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
# The same program at a later version (build/varnel-next), which the self-update test installs.
NEXT = os.environ.get("VARNEL_NEXT", "")
NEXT_VERSION = os.environ.get("VARNEL_NEXT_VERSION", "")
DRIVER = shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver"
SKIPPED = 77
PASSPHRASE = "correct horse battery"


class XServer:
    """A private Xvfb; `display` is None when none could be started."""

    def __init__(self):
        self.display = None
        self.process = None
        self.reason = ""
        xvfb = shutil.which("Xvfb")
        if xvfb is None:
            self.reason = "Xvfb is not installed"
            return
        read_fd, write_fd = os.pipe()
        try:
            self.process = subprocess.Popen(
                [xvfb, "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        finally:
            os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if number.isdigit():
            self.display = ":" + number
        else:
            self.process.kill()
            self.reason = "Xvfb did not start: " + self.process.communicate()[1].decode(errors="replace").strip()

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


X = None


def wait_for(what, probe, timeout=30.0):
    """Polls `probe` until it returns something other than None; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = probe()
            if value is not None:
                return value
        except WebDriverError as e:
            last_error = e  # e.g. a native box still open; try again
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}" + (f" (last error: {last_error})" if last_error else ""))


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line for line in f.read().split("\n") if line]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    pass


class Window:
    """One WebDriver session on build/varnel with a fresh portable data folder."""

    def __init__(self, folder, env, binary=None):
        self.port = free_port()
        self.driver = subprocess.Popen([DRIVER, f"--port={self.port}"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=open(os.path.join(folder, "driver.log"), "wb"))
        wait_for("WebKitWebDriver", self._ready, timeout=20)
        created = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "unhandledPromptBehavior": "ignore",
            "webkitgtk:browserOptions": {"binary": binary or VARNEL, "args": []}}}})
        self.session = f"/session/{created['sessionId']}"
        self.capabilities = created["capabilities"]

    def _ready(self):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/status", timeout=1):
                return True
        except OSError:
            return None

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as r:
                return json.loads(r.read())["value"]
        except urllib.error.HTTPError as e:
            value = json.loads(e.read())["value"]
            raise WebDriverError(f"{value.get('error')}: {value.get('message')}") from None

    def run(self, method, path, body=None):
        return self.call(method, self.session + path, body)

    def script(self, source, *args):
        return self.run("POST", "/execute/sync", {"script": source, "args": list(args)})

    def bridge(self, kind, name, args):
        """One call through the page's message handler: {"ok": value} or {"error": text}."""
        return self.run("POST", "/execute/async", {"script": """
            const [kind, name, args, done] = arguments;
            window.webkit.messageHandlers.varnel.postMessage({kind, name, args}).then(
              (value) => done({ok: value}),
              (e) => done({error: e instanceof Error ? e.message : String(e)}));""",
                                                   "args": [kind, name, args]})

    def find(self, xpath):
        found = self.run("POST", "/elements", {"using": "xpath", "value": xpath})
        return next(iter(found[0].values())) if found else None

    def wait_element(self, xpath, timeout=30.0):
        return wait_for(xpath, lambda: self.find(xpath), timeout)

    def click(self, element):
        self.run("POST", f"/element/{element}/click", {})

    def type(self, element, text):
        self.run("POST", f"/element/{element}/value", {"text": text})

    def url(self):
        return self.run("GET", "/url")

    def text(self):
        return self.script("return document.body ? document.body.innerText : ''")

    def wait_text(self, text, timeout=30.0):
        return wait_for(f"the text {text!r}", lambda: True if text in self.text() else None, timeout)

    def close(self):
        try:
            self.call("DELETE", self.session)
        except (WebDriverError, OSError):
            pass
        self.driver.terminate()
        try:
            self.driver.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.driver.kill()


def window_env(folder, **extra):
    env = dict(os.environ, DISPLAY=X.display, VARNEL_AUTOMATION="1",
               VARNEL_DATA_DIR=os.path.join(folder, "data"),
               VARNEL_TEST_URL_LOG=os.path.join(folder, "opened-urls"),
               VARNEL_TEST_DIALOG_LOG=os.path.join(folder, "dialogs"))
    env.update(extra)
    return env


class StartFailure(unittest.TestCase):
    def test_a_data_folder_that_cannot_be_created_ends_start_up_with_the_message(self):
        with tempfile.TemporaryDirectory() as folder:
            blocker = os.path.join(folder, "not-a-folder")
            open(blocker, "w").close()
            dialogs = os.path.join(folder, "dialogs")
            env = dict(os.environ, DISPLAY=X.display, VARNEL_DATA_DIR=os.path.join(blocker, "data"),
                       VARNEL_TEST_DIALOG_LOG=dialogs)
            done = subprocess.run([VARNEL], env=env, capture_output=True, timeout=60)
            self.assertNotEqual(done.returncode, 0)
            lines = done.stderr.decode().splitlines()
            prefix = "database init failed: could not create data dir: "
            failures = [line for line in lines if line.startswith(prefix)]
            self.assertEqual(len(failures), 1, done.stderr.decode())
            self.assertGreater(len(failures[0]), len(prefix), "the reason is given")
            self.assertTrue(failures[0].endswith(f" ({os.path.join(blocker, 'data')})"), "the folder is named")
            # The same text was shown to the user in a native error box.
            self.assertEqual([json.loads(line) for line in read_lines(dialogs)],
                             [{"box": "error", "message": failures[0]}])
            self.assertFalse(os.path.exists(os.path.join(blocker, "data")))


class DesktopWindow(unittest.TestCase):
    """One window for the whole class; each test leaves it on a page of its own choosing."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="varnel-window-")
        cls.chosen = os.path.join(cls.folder, "chosen.varnelbackup")
        cls.env = window_env(cls.folder, VARNEL_TEST_CONFIRM_ANSWER="yes", VARNEL_TEST_FILE_ANSWER=cls.chosen)
        cls.window = Window(cls.folder, cls.env)
        cls.urls = cls.env["VARNEL_TEST_URL_LOG"]
        cls.dialogs = cls.env["VARNEL_TEST_DIALOG_LOG"]

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def wait_for_page(self):
        w = self.window
        wait_for("the page to draw",
                 lambda: True if w.script("const r = document.getElementById('root');"
                                          "return !!(r && r.childElementCount > 0)") else None)

    def dialog_entries(self):
        return [json.loads(line) for line in read_lines(self.dialogs)]

    def test_a_the_window_has_its_fixed_size_and_finds_the_shell_transport(self):
        w = self.window
        self.assertEqual(w.capabilities["browserName"], "Varnel")
        self.assertEqual(w.capabilities["browserVersion"], "0.1.8")
        self.wait_for_page()
        self.assertEqual(w.script("return document.title"), "Varnel")
        rect = w.run("GET", "/window/rect")
        self.assertEqual((rect["width"], rect["height"]), (1280, 800))
        small = w.run("POST", "/window/rect", {"width": 800, "height": 500})
        self.assertEqual((small["width"], small["height"]), (1024, 640), "the window keeps its minimum size")
        w.run("POST", "/window/rect", {"width": 1280, "height": 800})
        self.assertTrue(w.script("return typeof window.webkit?.messageHandlers?.varnel?.postMessage === 'function'"))
        # Local storage and the random source work in the page's scheme.
        self.assertEqual(w.script("localStorage.setItem('varnel.probe', 'kept'); return localStorage.getItem('varnel.probe')"),
                         "kept")
        self.assertTrue(w.script("return window.isSecureContext && crypto.getRandomValues(new Uint8Array(16)).length === 16"))
        if SCREENSHOT:
            import base64
            with open(SCREENSHOT, "wb") as f:
                f.write(base64.b64decode(w.run("GET", "/screenshot")))

    def test_b_commands_and_facilities_answer_through_the_message_handler(self):
        w = self.window
        self.wait_for_page()
        target = os.path.join(self.folder, "export.csv")
        cases = [
            ("shell", "app_version", {}, {"ok": "0.1.8"}),
            ("command", "no_such_command", {}, {"error": "Command no_such_command not found"}),
            ("command", "write_text_file", {"path": target, "contents": "date,amount\r\n2026-04-28,₹ 1,00,000"},
             {"ok": None}),
            ("command", "write_text_file", {},
             {"error": "invalid args `path` for command `write_text_file`: "
                       "command write_text_file missing required key path"}),
            ("shell", "open_url", {"url": "file:///etc/passwd"},
             {"error": "only web, mail and phone addresses can be opened"}),
            ("shell", "no_such_facility", {}, {"error": "Facility no_such_facility not found"}),
        ]
        for kind, name, args, expected in cases:
            with self.subTest(name=name, args=args):
                self.assertEqual(w.bridge(kind, name, args), expected)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), "date,amount\r\n2026-04-28,₹ 1,00,000".encode())
        self.assertEqual(read_lines(self.urls), [], "a refused address never reaches the opener")

    def test_c_file_dialogs_are_native_choosers_with_title_default_path_and_filters(self):
        w = self.window
        self.wait_for_page()
        before = len(self.dialog_entries())
        saved = w.bridge("shell", "save_dialog", {
            "title": "Save Varnel backup", "defaultPath": "varnel-backup-20260428-0905.varnelbackup",
            "filters": [{"name": "Varnel backup", "extensions": ["varnelbackup"]}]})
        self.assertEqual(saved, {"ok": self.chosen})
        existing = os.path.join(self.folder, "book.csv")
        open(existing, "w").close()
        opened = w.bridge("shell", "open_dialog", {"title": "Import CSV", "defaultPath": existing,
                                                   "filters": [{"name": "CSV", "extensions": ["csv"]}]})
        self.assertEqual(opened, {"ok": self.chosen})
        self.assertEqual(w.bridge("shell", "open_dialog", {"title": 5}),
                         {"error": "invalid args `title` for command `open_dialog`: "
                                   "invalid type: integer `5`, expected a string"})
        save, open_ = self.dialog_entries()[before:]
        self.assertEqual(save["dialog"], "save_dialog")
        self.assertEqual(save["title"], "Save Varnel backup")
        self.assertEqual(save["name"], "varnel-backup-20260428-0905.varnelbackup")
        self.assertIsNone(save["folder"], "a bare file name leaves the folder to the chooser")
        self.assertEqual(save["filters"], [{"name": "Varnel backup", "patterns": ["*.[vV][aA][rR][nN][eE][lL][bB][aA][cC][kK][uU][pP]"]}])
        self.assertEqual(open_["dialog"], "open_dialog")
        self.assertEqual(open_["title"], "Import CSV")
        self.assertEqual(open_["folder"], self.folder)
        self.assertEqual(open_["file"], existing)
        self.assertEqual(open_["filters"], [{"name": "CSV", "patterns": ["*.[cC][sS][vV]"]}])

    def test_d_confirm_and_alert_are_native_boxes(self):
        w = self.window
        self.wait_for_page()
        before = len(self.dialog_entries())
        # The box blocks the page's script, so the answer is read back once it has been given.
        w.script("window.__answer = undefined; setTimeout(() => {"
                 " window.alert('Backup saved.'); window.__answer = window.confirm('Delete this loan?'); }, 0);")
        answer = wait_for("the confirm box's answer",
                          lambda: w.script("return window.__answer === undefined ? null : [window.__answer]"))
        self.assertEqual(answer, [True], "the scripted OK reaches the page as true")
        self.assertEqual(self.dialog_entries()[before:], [{"box": "alert", "message": "Backup saved."},
                                                           {"box": "confirm", "message": "Delete this loan?"}])

    def test_e_links_leave_the_window_only_for_web_mail_and_phone_addresses(self):
        w = self.window
        w.run("POST", "/url", {"url": "varnel://app/overview"})
        self.wait_for_page()
        start = w.url()
        links = [
            ("blank-web", "https://example.org/help", "_blank"),
            ("blank-file", "file:///etc/hostname", "_blank"),
            ("blank-mail", "mailto:help@example.org", "_blank"),
            ("plain-web", "https://example.org/plain", None),
        ]
        w.script("""for (const [id, href, target] of arguments[0]) {
                      const a = document.createElement('a');
                      a.id = id; a.href = href; a.textContent = id; a.style.display = 'block';
                      if (target) a.target = target;
                      document.body.prepend(a);
                    }""", links)
        # The page's own listener runs after the injected one and sees whether it took the click.
        w.script("window.__taken = {}; window.addEventListener('click', (e) => {"
                 " const a = e.target.closest('a'); if (a) window.__taken[a.id] = e.defaultPrevented; });")
        for link_id, _, _ in links:
            w.click(w.find(f"//a[@id='{link_id}']"))
        wait_for("the opener to receive the plain web link",
                 lambda: True if "https://example.org/plain" in read_lines(self.urls) else None)
        self.assertEqual(read_lines(self.urls),
                         ["https://example.org/help", "mailto:help@example.org", "https://example.org/plain"])
        self.assertEqual(w.script("return window.__taken"),
                         {"blank-web": True, "blank-file": False, "blank-mail": True, "plain-web": False})
        self.assertEqual(w.url(), start, "the window stayed on the page")
        self.assertEqual(len(w.run("GET", "/window/handles")), 1, "no second window was opened")

        # An ordinary in-page link stays inside the window.
        w.script("const a = document.createElement('a'); a.id = 'inside'; a.href = '/settings';"
                 "a.textContent = 'inside'; document.body.prepend(a);")
        w.click(w.find("//a[@id='inside']"))
        wait_for("the in-page link", lambda: True if w.url() == "varnel://app/settings" else None)
        self.assertEqual(len(read_lines(self.urls)), 3)

    def test_f_a_route_reloads_into_the_page(self):
        w = self.window
        w.run("POST", "/url", {"url": "varnel://app/settings/books"})
        self.wait_for_page()
        self.assertEqual(w.script("return location.pathname"), "/settings/books")
        w.run("POST", "/refresh", {})
        self.wait_for_page()
        self.assertEqual(w.script("return location.pathname"), "/settings/books")


class LockScreenToShell(unittest.TestCase):
    """A fresh portable folder: set the passphrase on the lock screen, reach the shell."""

    def test_setting_a_passphrase_opens_the_shell_which_survives_a_reload_on_a_route(self):
        folder = tempfile.mkdtemp(prefix="varnel-lock-")
        window = Window(folder, window_env(folder))  # no scripted answers: no box may open here
        try:
            w = window
            w.wait_text("Set a master passphrase")
            fields = w.run("POST", "/elements", {"using": "css selector", "value": "input[type=password]"})
            self.assertEqual(len(fields), 2)
            for field in fields:
                w.type(next(iter(field.values())), PASSPHRASE)
            w.click(w.wait_element("//button[normalize-space()='Create and open']"))
            w.wait_element("//nav//a[normalize-space()='Overview']")
            data = os.path.join(folder, "data")
            self.assertTrue(os.path.exists(os.path.join(data, "varnel.portable.json")))
            self.assertTrue(os.path.isdir(os.path.join(data, "webview")))

            w.run("POST", "/url", {"url": "varnel://app/settings/books"})
            w.wait_element("//a[normalize-space()='‹ Settings']")
            w.run("POST", "/refresh", {})
            w.wait_element("//a[normalize-space()='‹ Settings']")
            w.wait_element("//h1[normalize-space()='Books']")
            self.assertEqual(w.script("return location.pathname"), "/settings/books")
            if SCREENSHOT:
                import base64
                with open(SCREENSHOT.replace(".png", "-shell.png"), "wb") as f:
                    f.write(base64.b64decode(w.run("GET", "/screenshot")))
        finally:
            window.close()
            shutil.rmtree(folder, ignore_errors=True)


class ReleaseHost:
    """Serves a folder on 127.0.0.1 (the update feed and builds); nothing leaves this machine."""

    def __init__(self, folder):
        import functools
        import http.server
        import threading
        handler = functools.partial(QuietFiles, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


try:
    import http.server as _http_server

    class QuietFiles(_http_server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass
except ImportError:  # pragma: no cover
    QuietFiles = None


def processes_running(path):
    """Ids of the processes whose program file is `path`."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == path:
                    found.append(int(entry))
            except OSError:
                pass
    return found


class SelfUpdate(unittest.TestCase):
    """A copy of the program installs a newer signed build from a local feed and restarts into it."""

    def test_a_signed_newer_build_is_installed_and_the_restarted_program_reports_its_version(self):
        import base64
        import platform
        if not NEXT:
            self.skipTest("VARNEL_NEXT names no later build of the program")
        folder = tempfile.mkdtemp(prefix="varnel-update-")
        host = ReleaseHost(folder)
        restarted = []
        try:
            install = os.path.join(folder, "install")
            os.mkdir(install)
            program = os.path.join(install, "varnel")
            shutil.copy2(VARNEL, program)
            with open(VARNEL, "rb") as f:
                old = f.read()
            with open(NEXT, "rb") as f:
                new = f.read()
            with open(os.path.join(folder, f"varnel-{NEXT_VERSION}"), "wb") as f:
                f.write(new)

            def minisign(*args):
                subprocess.run(["minisign", *args], check=True, capture_output=True)

            for name in ("release", "other"):
                minisign("-G", "-W", "-p", os.path.join(folder, f"{name}.pub"), "-s", os.path.join(folder, f"{name}.key"))
            target = os.path.join(folder, f"varnel-{NEXT_VERSION}")

            def publish(key):
                minisign("-S", "-s", os.path.join(folder, f"{key}.key"), "-t", f"version:{NEXT_VERSION} file:varnel",
                         "-m", target, "-x", target + ".minisig")
                with open(target + ".minisig", "rb") as f:
                    signature = base64.b64encode(f.read()).decode()
                feed = {"version": NEXT_VERSION, "notes": "Signed test build.", "pub_date": "2026-12-15T00:00:00Z",
                        "platforms": {f"linux-{platform.machine()}": {"url": f"{host.url}/varnel-{NEXT_VERSION}",
                                                                      "signature": signature}}}
                with open(os.path.join(folder, "latest.json"), "w") as f:
                    json.dump(feed, f)

            with open(os.path.join(folder, "release.pub"), "rb") as f:
                public_key = base64.b64encode(f.read()).decode()
            env = window_env(folder, VARNEL_UPDATE_FEED=f"{host.url}/latest.json", VARNEL_UPDATE_PUBKEY=public_key)
            window = Window(folder, env, binary=program)
            try:
                w = window
                wait_for("the page", lambda: True if w.script("return document.readyState") == "complete" else None)

                # Signed by another key: refused, the program file is untouched.
                publish("other")
                self.assertEqual(w.bridge("shell", "update_check", {})["ok"]["version"], NEXT_VERSION)
                refused = w.bridge("shell", "update_install", {"version": NEXT_VERSION})
                self.assertTrue(refused.get("error", "").startswith(
                    "The update was refused: the update was signed with another key ("), refused)
                with open(program, "rb") as f:
                    self.assertEqual(f.read(), old)

                publish("release")
                self.assertEqual(w.bridge("shell", "update_check", {}),
                                 {"ok": {"version": NEXT_VERSION, "notes": "Signed test build.",
                                         "date": "2026-12-15T00:00:00Z"}})
                w.script("window.__events = []; window.addEventListener('varnel-update',"
                         " (e) => window.__events.push(e.detail));")
                self.assertEqual(w.bridge("shell", "update_install", {"version": NEXT_VERSION}), {"ok": None})
                with open(program, "rb") as f:
                    self.assertEqual(f.read(), new)
                self.assertTrue(os.access(program, os.X_OK))
                events = wait_for("the finished event", lambda: (lambda e: e if e and e[-1] == {"event": "Finished"}
                                                                 else None)(w.script("return window.__events")))
                self.assertEqual(events[0], {"event": "Started", "contentLength": len(new)})
                self.assertEqual(sum(e.get("chunkLength", 0) for e in events), len(new))
                # The program ends and starts again from its (replaced) file; the answer may not
                # outlive the page, so it is not waited for.
                w.script("setTimeout(() => window.webkit.messageHandlers.varnel.postMessage("
                         "{kind: 'shell', name: 'restart', args: {}}).catch(() => {}), 200); return true")
                restarted = wait_for("the restarted program", lambda: processes_running(program) or None, timeout=60)
            finally:
                window.close()
            for pid in restarted:
                os.kill(pid, 15)
            wait_for("the restarted program to end", lambda: None if processes_running(program) else True)

            # The installed program reports the new version.
            window = Window(folder, env, binary=program)
            try:
                self.assertEqual(window.bridge("shell", "app_version", {}), {"ok": NEXT_VERSION})
            finally:
                window.close()
        finally:
            for pid in processes_running(os.path.join(folder, "install", "varnel")):
                os.kill(pid, 9)
            host.stop()
            shutil.rmtree(folder, ignore_errors=True)


def main():
    global X
    if not VARNEL or not os.access(VARNEL, os.X_OK):
        print(f"usage: {sys.argv[0]} PATH_TO_VARNEL [SCREENSHOT.png]", file=sys.stderr)
        return 2
    X = XServer()
    if X.display is None:
        print(f"SKIPPED: the desktop window tests need an X server and none could be started ({X.reason})")
        return SKIPPED
    try:
        suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        failed = len(result.failures) + len(result.errors)
        print(f"{result.testsRun - failed} passed, {failed} failed")
        return 0 if result.wasSuccessful() else 1
    finally:
        X.stop()


if __name__ == "__main__":
    sys.exit(main())
