#!/usr/bin/env python3
"""The desktop window: from the program's start to the first screen drawn (the overview's title,
store unlocked by its remembered key), against the same program showing a trivial page (one small
module script, two fetches, then an h1) in the same web view, and against that page drawn by
React DOM (built by Vite from node_modules, as the app is): what the page's library costs before
any of Varnel's own code runs. Prints the medians and the ratios.

    tools/with-test-session.sh tools/bench/desktop_first_screen.py [BUILD_DIR] [RUNS]

Needs Xvfb (started here) and a Secret Service (the test session gives one). The program reports
the drawn screen only under VARNEL_TEST_FIRST_SCREEN_LOG, a timing hook; the trivial page is
shown by VARNEL_TEST_START_PAGE, which the hook accepts only for a loopback address.
"""

import glob
import http.server
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 12
PASSPHRASE = "correct horse battery"

# The floors' pages and answers, shared with the browser tool (e2e/tools/first-screen.tool.ts).
FLOOR_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def floor_file(name):
    with open(os.path.join(FLOOR_DIR, name), encoding="utf-8") as f:
        return f.read()


FLOOR = {
    "/": ("text/html", floor_file("index.html")),
    "/main.js": ("text/javascript", floor_file("main.js")),
    "/status": ("application/json", floor_file("status.json")),
    "/select": ("application/json", floor_file("select.json")),
}


def add_react_floor():
    """Builds the React floor with the project's Vite and serves it under /react/."""
    out = tempfile.mkdtemp(prefix="varnel-react-floor-")
    try:
        subprocess.run([os.path.join(ROOT, "node_modules", ".bin", "vite"), "build", os.path.join(FLOOR_DIR, "react"),
                        "--base", "/react/", "--outDir", out, "--emptyOutDir", "--target", "es2022", "--logLevel", "warn"],
                       check=True, cwd=ROOT)
        for path in glob.glob(os.path.join(out, "**", "*"), recursive=True):
            if os.path.isfile(path):
                name = os.path.relpath(path, out)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                if name == "index.html":
                    FLOOR["/react/"] = ("text/html", text)
                else:
                    FLOOR["/react/" + name] = ("text/javascript", text)
    finally:
        shutil.rmtree(out, ignore_errors=True)


class Floor(http.server.BaseHTTPRequestHandler):
    def answer(self):
        found = FLOOR.get(self.path.split("?")[0])
        if found is None:
            self.send_error(404)
            return
        body = found[1].encode()
        self.send_response(200)
        self.send_header("Content-Type", found[0])
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    do_GET = answer
    do_POST = answer

    def log_message(self, *_):
        pass


def start_xvfb():
    read_fd, write_fd = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number.isdigit():
        process.kill()
        sys.exit("Xvfb did not start")
    return process, ":" + number


def set_up_portable(data_dir):
    """A portable folder whose key the Secret Service remembers, so the program starts unlocked."""
    web = subprocess.Popen([os.path.join(BUILD, "varnel-web"), "--port", "0", "--no-open"],
                           env=dict(os.environ, VARNEL_DATA_DIR=data_dir),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = web.stdout.readline()
        found = re.search(r"(http://127\.0\.0\.1:\d+)/#token=([0-9a-f]{64})", line)
        if not found:
            sys.exit("varnel-web did not start: " + line + web.stderr.read())
        origin, token = found.groups()

        def call(command, args):
            request = urllib.request.Request(
                f"{origin}/ipc/{command}", data=json.dumps(args).encode(), method="POST",
                headers={"Content-Type": "application/json", "Authorization": f"Bearer {token}"})
            with urllib.request.urlopen(request, timeout=30) as answer:
                body = json.load(answer)
            if "error" in body:
                sys.exit(f"{command}: {body['error']}")
            return body["ok"]

        call("db_setup_portable", {"passphrase": PASSPHRASE, "remember": True})
        if not call("db_status", {}).get("remembered"):
            sys.exit("the Secret Service did not keep the key: run under tools/with-test-session.sh")
    finally:
        web.terminate()
        web.wait(timeout=30)


def time_start(display, data_dir, log, start_page=None):
    """Milliseconds from starting the program until it reports the first screen drawn."""
    env = dict(os.environ, DISPLAY=display, VARNEL_DATA_DIR=data_dir, VARNEL_TEST_FIRST_SCREEN_LOG=log)
    if start_page:
        env["VARNEL_TEST_START_PAGE"] = start_page
    started = time.monotonic_ns()
    program = subprocess.Popen([os.path.join(BUILD, "varnel")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if os.path.exists(log):
                with open(log, encoding="utf-8") as f:
                    line = f.readline().strip()
                if line:
                    return (int(line) - started) / 1e6
            if program.poll() is not None:
                sys.exit("varnel ended before drawing: " + program.stderr.read())
            time.sleep(0.005)
        sys.exit("varnel did not report a drawn screen within 60 s")
    finally:
        program.terminate()
        program.wait(timeout=30)
        os.remove(log) if os.path.exists(log) else None


def main():
    for tool in ("Xvfb",):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is not installed")
    folder = tempfile.mkdtemp(prefix="varnel-desktop-bench-")
    xvfb, display = start_xvfb()
    floor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Floor)
    threading.Thread(target=floor.serve_forever, daemon=True).start()
    floor_url = f"http://127.0.0.1:{floor.server_address[1]}/"
    react_url = floor_url + "react/"
    try:
        add_react_floor()
        data_dir = os.path.join(folder, "data")
        set_up_portable(data_dir)
        log = os.path.join(folder, "first-screen")
        # One start of each first, not counted: the first-time costs of the files and the folder.
        time_start(display, data_dir, log)
        time_start(display, data_dir, log, floor_url)
        time_start(display, data_dir, log, react_url)
        varnel, trivial, react = [], [], []
        for _ in range(RUNS):
            varnel.append(time_start(display, data_dir, log))
            trivial.append(time_start(display, data_dir, log, floor_url))
            react.append(time_start(display, data_dir, log, react_url))

        def spread(xs):
            return f"median {statistics.median(xs):.0f} ms (min {min(xs):.0f}, max {max(xs):.0f})"

        def ratio(xs, ys):
            return f"{statistics.median(xs) / statistics.median(ys):.2f}"

        print(f"trivial page in the window: {spread(trivial)} over {RUNS} starts")
        print(f"the same page drawn by React DOM: {spread(react)} over {RUNS} starts")
        print(f"Varnel first screen in the window: {spread(varnel)} over {RUNS} starts")
        print(f"ratio (React floor / trivial, medians): {ratio(react, trivial)}")
        print(f"ratio (Varnel / trivial, medians): {ratio(varnel, trivial)}; (Varnel / React floor): {ratio(varnel, react)}")
    finally:
        floor.shutdown()
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
