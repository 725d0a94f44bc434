#!/usr/bin/env python3
"""A loopback stand-in for the idgames API and its mirrors, for the GetWAD tests.

  idgames_server.py ROOT            serve ROOT (see below) on a free 127.0.0.1 port
  idgames_server.py --silent        accept connections and never answer

The first line on stdout is "PORT <n>". Every request line is appended to ROOT/requests.log. The
server ends when its stdin reaches its end.

  /api.php?action=search&query=Q&type=T...   ROOT/search/T/Q.json, else a "no results" warning
  /trickle/api.php?...                       the same reply, its body one byte every 2 s
  /m/<how>/<path>                            ROOT/files/<path>, served the way <how> says:
      ok       the file as application/zip
      html     status 200 with a web page
      empty    status 200 with no body
      missing  status 404
      slow     the file in 1 KiB pieces, 0.2 s apart
      trickle  the file one byte every 2 s (status and headers at once)
      cut      the file's full length announced, its first half sent, the connection closed
      cutnolen the first half without a length, then the connection closed
"""
import http.server
import os
import socket
import sys
import threading
import time
import urllib.parse

TRICKLE_SECONDS = 2.0
NO_RESULTS = b'{"warning":{"type":"Limit Warning","message":"No files returned."},"meta":{"version":3}}'


def silent():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    sock.listen(64)
    print("PORT %d" % sock.getsockname()[1], flush=True)
    held = []
    while True:
        conn, _ = sock.accept()
        held.append(conn)  # kept open, never read or answered


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."

    def log_message(self, *args):
        pass

    def send(self, status, body, ctype="application/zip", length=True):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return body

    def trickle(self, body):
        try:
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(TRICKLE_SECONDS)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up, as it should

    def do_GET(self):
        with open(os.path.join(self.root, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        url = urllib.parse.urlsplit(self.path)
        if url.path.endswith("/api.php"):
            q = urllib.parse.parse_qs(url.query)
            name = os.path.join(self.root, "search", q.get("type", [""])[0], q.get("query", [""])[0] + ".json")
            body = NO_RESULTS
            if os.path.isfile(name):
                with open(name, "rb") as f:
                    body = f.read()
            body = self.send(200, body, "application/json")
            if url.path.startswith("/trickle/"):
                self.wfile.flush()
                self.trickle(body)
                return
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass  # a reply too large is given up half-way
            return
        parts = url.path.split("/", 3)
        if len(parts) < 4 or parts[1] != "m" or ".." in parts[3].split("/"):
            self.wfile.write(self.send(404, b"no such path", "text/plain"))
            return
        how, rel = parts[2], urllib.parse.unquote(parts[3])
        path = os.path.join(self.root, "files", rel)
        if how == "missing" or not os.path.isfile(path):
            self.wfile.write(self.send(404, b"<html><body>404 Not Found</body></html>", "text/html"))
            return
        if how == "html":
            self.wfile.write(self.send(200, b"<html><body>Mirror busy</body></html>", "text/html"))
            return
        if how == "empty":
            self.wfile.write(self.send(200, b""))
            return
        with open(path, "rb") as f:
            data = f.read()
        if how in ("cut", "cutnolen"):
            self.send(200, data, length=how == "cut")
            self.wfile.write(data[:len(data) // 2])
            self.close_connection = True
            return
        self.send(200, data)
        if how == "trickle":
            self.wfile.flush()
            self.trickle(data)
            return
        try:
            if how == "slow":
                for i in range(0, len(data), 1024):
                    self.wfile.write(data[i:i + 1024])
                    self.wfile.flush()
                    time.sleep(0.2)
            else:
                self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up, as it may


def exit_with_parent():
    """The test holds our stdin open: when it ends, however it ends, so do we, instead of holding
    the port and the test's output pipe."""
    def watch():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)
    threading.Thread(target=watch, daemon=True).start()


def main():
    exit_with_parent()
    if sys.argv[1:] == ["--silent"]:
        silent()
        return
    Handler.root = sys.argv[1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
