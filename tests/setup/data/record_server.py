"""Local recording HTTP server for the setup report tests (127.0.0.1 only).

Usage: record_server.py PORTFILE RECORDDIR
Binds a free port, writes it to PORTFILE and answers every GET and POST with
200 "ok", after writing the request (request line, headers, a blank line and
the body) to RECORDDIR/<n>.req. Stops on GET /__shutdown or after 60 idle
seconds.
"""
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

devnull = os.open(os.devnull, os.O_RDWR)
for fd in (0, 1, 2):
    os.dup2(devnull, fd)
os.closerange(3, 1024)

last_activity = time.monotonic()
lock = threading.Lock()
counter = [0]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def record(self, body):
        global last_activity
        last_activity = time.monotonic()
        head = "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
        data = (self.requestline + "\r\n" + head + "\r\n").encode("latin-1") + body
        with lock:
            counter[0] += 1
            name = os.path.join(self.server.record_dir, "%04d.req" % counter[0])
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


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.record_dir = sys.argv[2]
    os.makedirs(server.record_dir, exist_ok=True)
    port_file = sys.argv[1]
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
    main()
