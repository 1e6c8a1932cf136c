#!/usr/bin/python3
"""A small HTTP server for tests: serves the files of a root folder on 127.0.0.1 and
logs every request (one JSON object per line: method, raw path, headers) to a log
file. With --port 0 (the default) the system picks a free port. Once the server
listens, the port is printed on standard output as "PORT <n>". SIGTERM stops it.

The first segment of a path can ask for a behaviour; the rest names the file:
  /auth401/<file>   401 with a Basic challenge unless the request carries the
                    user and password given by --user and --password
  /proxy407/<file>  always 407 with a Basic proxy challenge
  /nolength/<file>  no Content-Length: the first --first-bytes bytes, a pause of
                    --pause seconds, then the rest, then the connection closes
  /slow/<file>      Content-Length, then the body in pieces of 4096 bytes with a
                    pause of --pause seconds after each
  /truncated/<file> Content-Length of the whole file, half the body, then close
Other paths are plain files; a missing file is 404. Files ending in .html or .htm go out
as text/html (a browser shows them as pages), all others as application/octet-stream.

POST takes a request body of any path and answers 200 "OK", or 500 when the first
segment is /refuse/; under /truncated/ the answer declares a longer body than it sends
and the connection closes; under /slow/ the status line goes out one byte each --pause
seconds (and the connection closes when it is sent). Its log line also holds the body (as UTF-8 text), and with
--bodies the body's bytes are kept in that folder as 0001.body, 0002.body, ... in
the order the requests arrived (written before the answer goes out).
"""
import argparse
import base64
import json
import os
import signal
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--first-bytes", type=int, default=3000)
    parser.add_argument("--pause", type=float, default=0.3)
    parser.add_argument("--bodies", default="")
    args = parser.parse_args()

    log_lock = threading.Lock()
    post_count = [0]
    root = os.path.realpath(args.root)
    expected_auth = "Basic " + base64.b64encode(
        ("%s:%s" % (args.user, args.password)).encode()).decode()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *a):
            pass

        def record(self, body=None):
            entry = {"method": self.command, "path": self.path,
                     "headers": {k.lower(): v for k, v in self.headers.items()}}
            if body is not None:
                entry["body"] = body.decode("utf-8", errors="replace")
            with log_lock, open(args.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")
                if body is not None and args.bodies:
                    post_count[0] += 1
                    name = os.path.join(args.bodies, "%04d.body" % post_count[0])
                    with open(name + ".part", "wb") as b:
                        b.write(body)
                    os.replace(name + ".part", name)

        def plain(self, code, text, extra=()):
            body = text.encode()
            self.send_response(code)
            for k, v in extra:
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            self.record()
            raw = urllib.parse.urlsplit(self.path).path
            decoded = urllib.parse.unquote(raw)
            parts = decoded.lstrip("/").split("/", 1)
            mode = parts[0] if len(parts) == 2 and parts[0] in (
                "auth401", "proxy407", "nolength", "slow", "truncated") else ""
            rel = parts[1] if mode else decoded.lstrip("/")
            path = os.path.realpath(os.path.join(root, rel))
            if mode == "proxy407":
                return self.plain(407, "proxy login", [("Proxy-Authenticate", 'Basic realm="proxy"')])
            if mode == "auth401" and self.headers.get("Authorization") != expected_auth:
                return self.plain(401, "login", [("WWW-Authenticate", 'Basic realm="files"')])
            if not path.startswith(root + os.sep) or not os.path.isfile(path):
                return self.plain(404, "not found")
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            # A web page shows as a page in a browser; every other file is plain bytes.
            page = path.lower().endswith((".html", ".htm"))
            self.send_header("Content-Type", "text/html; charset=utf-8" if page else "application/octet-stream")
            if mode == "nolength":
                self.send_header("Connection", "close")
                self.close_connection = True
                self.end_headers()
                self.wfile.write(data[:args.first_bytes])
                self.wfile.flush()
                time.sleep(args.pause)
                self.wfile.write(data[args.first_bytes:])
                return
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if mode == "truncated":
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            if mode == "slow":
                for i in range(0, len(data), 4096):
                    try:
                        self.wfile.write(data[i:i + 4096])
                        self.wfile.flush()
                    except OSError:
                        return
                    time.sleep(args.pause)
                return
            self.wfile.write(data)

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length > 0 else b""
            self.record(body)
            path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
            mode = path.lstrip("/").split("/", 1)[0]
            if mode == "refuse":
                return self.plain(500, "refused")
            if mode == "truncated":
                self.send_response(200)
                self.send_header("Content-Length", "100")
                self.end_headers()
                self.wfile.write(b"OK")
                self.wfile.flush()
                self.close_connection = True
                return
            if mode == "slow":
                self.close_connection = True
                for byte in b"HTTP/1.1 200 OK\r\n":
                    try:
                        self.wfile.write(bytes([byte]))
                        self.wfile.flush()
                    except OSError:
                        return
                    time.sleep(args.pause)
                return
            return self.plain(200, "OK")

    server = ThreadingHTTPServer((args.host, args.port), Handler)
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, lambda *a: (server.server_close(), os._exit(0)))
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
