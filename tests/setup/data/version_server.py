"""Local version service for the setup version-check tests (127.0.0.1 only).

Usage: version_server.py PORTFILE
GET /version.ini?value=N[&ms=M] answers, after M milliseconds, the INI text
"[Version]\r\nNo=N\r\n". Port file, shutdown and idle end as in the
downloader tests' server, which it reuses.
"""
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler
from urllib.parse import parse_qs, urlsplit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "foundation", "data"))
import http_test_server as base  # noqa: E402  (also detaches the inherited descriptors)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        base.last_activity = time.monotonic()
        url = urlsplit(self.path)
        q = {k: v[0] for k, v in parse_qs(url.query).items()}
        if url.path == "/__shutdown":
            body = b"ok"
            threading.Thread(target=self.server.shutdown, daemon=True).start()
        else:
            time.sleep(int(q.get("ms", "0")) / 1000.0)
            body = ("[Version]\r\nNo=%s\r\n" % q.get("value", "0")).encode("ascii")
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


if __name__ == "__main__":
    base.serve(Handler, sys.argv[1])
