"""Local HTTP server for the downloader tests (127.0.0.1 only).

Usage: http_test_server.py PORTFILE
Binds a free port on 127.0.0.1, writes it to PORTFILE and serves until
GET /__shutdown, or until it has been idle for 60 seconds.

Routes (query parameters in brackets):
  /bytes      n bytes of pattern (i % 251) [n, len=announced length,
              nolen=1 no Content-Length, cut=close after that many bytes,
              delay=ms between chunks, chunk=chunk size, status=code]
  /redirect   302 to /bytes?n=10
  /echo...    the request line and headers as the body
  POST /post  the request line, headers, a blank line and the body
  POST /silent  reads the body and never answers [ms, default 20000]
Hostile answers, each bounded in time:
  /loop       302 to itself (n counts up), for ever or until n reaches stop
  /silent     reads the request and never answers [ms, default 20000]
  /stall      announces n bytes, sends half and stops [n, ms]
  /raw        a hand-written answer, then the connection closes [kind:
              garbage, http09, long, neglen, badchunk, hugechunk, chunked, gzip]
  /tohttps    302 to https on a port of its own that accepts one connection
              and never answers [ms, default 20000]
  /headers    a status line, then n header lines of size bytes each, one
              every gap ms, then 10 bytes of body; a header block that has not
              ended after ms milliseconds is cut off there [n, size, gap, ms]
"""
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, parse_qs

# Started by a wine process: drop inherited descriptors so that nobody waits
# for this server's end to see end-of-file on a pipe.
devnull = os.open(os.devnull, os.O_RDWR)
for fd in (0, 1, 2):
    os.dup2(devnull, fd)
os.closerange(3, 1024)

last_activity = time.monotonic()


BLOCK = bytes(range(251))


def pattern(n):
    return (BLOCK * (n // 251 + 1))[:n]


OK = b"HTTP/1.1 200 OK\r\nConnection: close\r\n"
RAW = {
    "garbage": b"GARBAGE LINE\r\nX: y\r\n\r\n" + pattern(50),
    "http09": pattern(300),
    "long": OK + b"Content-Length: 10\r\n\r\n" + pattern(300),
    "neglen": OK + b"Content-Length: -5\r\n\r\n" + pattern(300),
    "badchunk": OK + b"Transfer-Encoding: chunked\r\n\r\nzz\r\n" + pattern(300),
    "hugechunk": OK + b"Transfer-Encoding: chunked\r\n\r\nfffffffffffffffff\r\n" + pattern(300),
    "chunked": OK + b"Transfer-Encoding: chunked\r\n\r\n12c\r\n" + pattern(300) + b"\r\n0\r\n\r\n",
    "gzip": OK + b"Transfer-Encoding: gzip\r\n\r\n" + pattern(300),
}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        global last_activity
        last_activity = time.monotonic()
        url = urlsplit(self.path)
        q = {k: v[0] for k, v in parse_qs(url.query).items()}
        if url.path == "/__shutdown":
            self.send_response(200)
            self.end_headers()
            threading.Thread(target=self.server.shutdown, daemon=True).start()
            return
        if url.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/bytes?n=10")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if url.path.startswith("/echo"):
            body = (self.requestline + "\r\n" + str(self.headers)).encode("latin-1")
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if url.path == "/bytes":
            self.send_bytes(q)
            return
        if url.path == "/loop":
            n = int(q.get("n", "0"))
            if "stop" in q and n >= int(q["stop"]):
                self.send_bytes({"n": "10"})
                return
            self.send_response(302)
            stop = "&stop=" + q["stop"] if "stop" in q else ""
            self.send_header("Location", "/loop?n=%d%s" % (n + 1, stop))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if url.path == "/silent":
            time.sleep(int(q.get("ms", "20000")) / 1000.0)
            self.close_connection = True
            return
        if url.path == "/stall":
            n = int(q.get("n", "10000"))
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            self.wfile.write(pattern(n // 2))
            self.wfile.flush()
            time.sleep(int(q.get("ms", "20000")) / 1000.0)
            self.close_connection = True
            return
        if url.path == "/tohttps":
            port = silent_listener(int(q.get("ms", "20000")) / 1000.0)
            self.send_response(302)
            self.send_header("Location", "https://127.0.0.1:%d/x" % port)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if url.path == "/headers":
            self.send_headers(q)
            return
        if url.path == "/raw":
            self.wfile.write(RAW.get(q.get("kind", ""), b""))
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_response(404)
        body = b"not found"
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_bytes(self, q):
        n = int(q.get("n", "0"))
        status = int(q.get("status", "200"))
        delay = int(q.get("delay", "0")) / 1000.0
        chunk = int(q.get("chunk", "65536"))
        cut = int(q.get("cut", "-1"))
        self.send_response(status)
        if q.get("nolen") != "1":
            self.send_header("Content-Length", q.get("len", str(n)))
        self.end_headers()
        self.wfile.flush()
        body = pattern(n)
        sent = 0
        limit = n if cut < 0 else min(cut, n)
        try:
            while sent < limit:
                piece = body[sent:min(limit, sent + chunk)]
                self.wfile.write(piece)
                self.wfile.flush()
                sent += len(piece)
                if delay:
                    time.sleep(delay)
        except (BrokenPipeError, ConnectionResetError):
            return
        if cut >= 0:
            # A connection lost mid-body.
            self.close_connection = True
            self.connection.shutdown(2)

    def send_headers(self, q):
        n = int(q.get("n", "100"))
        size = max(int(q.get("size", "20")), 10)
        gap = int(q.get("gap", "0")) / 1000.0
        end = time.monotonic() + int(q.get("ms", "20000")) / 1000.0
        out = [b"HTTP/1.0 200 OK\r\n"]
        try:
            for i in range(n):
                out.append(b"X-H%06d: " % i + b"v" * (size - 11) + b"\r\n")
                if gap:
                    self.wfile.write(b"".join(out))
                    self.wfile.flush()
                    out = []
                    time.sleep(gap)
                    if time.monotonic() > end:
                        self.close_connection = True
                        return
            out.append(b"Content-Length: 10\r\n\r\n" + pattern(10))
            self.wfile.write(b"".join(out))
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def do_POST(self):
        global last_activity
        last_activity = time.monotonic()
        url = urlsplit(self.path)
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        if url.path == "/silent":
            q = {k: v[0] for k, v in parse_qs(url.query).items()}
            time.sleep(int(q.get("ms", "20000")) / 1000.0)
            self.close_connection = True
            return
        body = (self.requestline + "\r\n" + str(self.headers)).encode("latin-1") + data
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def silent_listener(hold):
    """A port of 127.0.0.1 that accepts one connection, reads what comes and
    sends nothing; everything is closed after `hold` seconds."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    end = time.monotonic() + hold

    def run():
        conn = None
        try:
            listener.settimeout(hold)
            conn, _ = listener.accept()
            while True:
                left = end - time.monotonic()
                if left <= 0:
                    break
                conn.settimeout(left)
                try:
                    if not conn.recv(65536):
                        break
                except socket.timeout:
                    break
        except OSError:
            pass
        finally:
            if conn:
                conn.close()
            listener.close()

    threading.Thread(target=run, daemon=True).start()
    return listener.getsockname()[1]


def serve(handler, port_file):
    """Serves on a free port of 127.0.0.1, written to port_file, until
    /__shutdown or 60 idle seconds (handlers set last_activity)."""
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)

    def watchdog():
        while True:
            time.sleep(1)
            if time.monotonic() - last_activity > 60:
                server.shutdown()
                return

    threading.Thread(target=watchdog, daemon=True).start()
    server.serve_forever()
    try:
        os.remove(port_file)
    except OSError:
        pass


if __name__ == "__main__":
    serve(Handler, sys.argv[1])
