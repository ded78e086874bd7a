"""Local recording HTTP server for the setup report tests (127.0.0.1 only).

Usage: record_server.py PORTFILE RECORDDIR
Answers every GET and POST with 200 "ok", after writing the request (request
line, headers, a blank line and the body) to RECORDDIR/<n>.req. Port file,
shutdown and idle end as in the downloader tests' server, which it reuses.
"""
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "foundation", "data"))
import http_test_server as base  # noqa: E402  (also detaches the inherited descriptors)

RECORD_DIR = sys.argv[2] if len(sys.argv) > 2 else "."
lock = threading.Lock()
counter = [0]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def record(self, body):
        base.last_activity = time.monotonic()
        head = "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
        data = (self.requestline + "\r\n" + head + "\r\n").encode("latin-1") + body
        with lock:
            counter[0] += 1
            name = os.path.join(RECORD_DIR, "%04d.req" % counter[0])
        with open(name + ".tmp", "wb") as f:
            f.write(data)
        os.replace(name + ".tmp", name)

    def answer(self):
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")

    def do_GET(self):
        if self.path == "/__shutdown":
            self.answer()
            threading.Thread(target=self.server.shutdown, daemon=True).start()
            return
        self.record(b"")
        self.answer()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.record(self.rfile.read(length))
        self.answer()


if __name__ == "__main__":
    os.makedirs(RECORD_DIR, exist_ok=True)
    base.serve(Handler, sys.argv[1])
