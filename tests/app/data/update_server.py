"""Loopback server of the update tests (127.0.0.1 only).

Usage: update_server.py PORTFILE STATEDIR
Serves from STATEDIR, which the test fills, and appends one line per request
("<path>\t<user agent>") to STATEDIR/requests.log. Stops on GET /__shutdown
or after 60 idle seconds. Every answer is bounded in time.

  /nimbrafocus/versioninfo.ini, /nimbrafocus.beta/versioninfo.ini
                 STATEDIR/versioninfo.ini (404 when missing)
  /dl/ok/NAME    STATEDIR/setup.bin
  /dl/slow/NAME  STATEDIR/setup.bin in 10 pieces 300 ms apart
  /dl/nolen/NAME STATEDIR/setup.bin without a Content-Length
  /dl/fail/NAME  404
  anything else  a small HTML page
"""
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

devnull = os.open(os.devnull, os.O_RDWR)
for fd in (0, 1, 2):
    os.dup2(devnull, fd)
os.closerange(3, 1024)

STATE = sys.argv[2]
last_activity = time.monotonic()
lock = threading.Lock()


def read(name):
    try:
        with open(os.path.join(STATE, name), "rb") as f:
            return f.read()
    except OSError:
        return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send(self, status, body, length=True, pieces=1, delay=0.0):
        self.send_response(status)
        self.send_header("Connection", "close")
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        step = max(1, (len(body) + pieces - 1) // pieces)
        for i in range(0, len(body), step):
            self.wfile.write(body[i:i + step])
            self.wfile.flush()
            if delay:
                time.sleep(delay)

    def do_GET(self):
        global last_activity
        last_activity = time.monotonic()
        path = urlsplit(self.path).path
        with lock:
            with open(os.path.join(STATE, "requests.log"), "a") as log:
                log.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        if path == "/__shutdown":
            self.send(200, b"bye")
            threading.Thread(target=self.server.shutdown).start()
            return
        if path.endswith("/versioninfo.ini"):
            body = read("versioninfo.ini")
            return self.send(404, b"") if body is None else self.send(200, body)
        if path.startswith("/dl/"):
            kind = path.split("/")[2]
            body = read("setup.bin") or b""
            if kind == "fail":
                return self.send(404, b"no")
            if kind == "slow":
                return self.send(200, body, pieces=10, delay=0.3)
            if kind == "nolen":
                return self.send(200, body, length=False, pieces=4, delay=0.05)
            return self.send(200, body)
        self.send(200, b"<html><body>page</body></html>")


def idle_watch(server):
    while True:
        time.sleep(1)
        if time.monotonic() - last_activity > 60:
            server.shutdown()
            return


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(sys.argv[1] + ".tmp", sys.argv[1])
threading.Thread(target=idle_watch, args=(server,), daemon=True).start()
server.serve_forever()
