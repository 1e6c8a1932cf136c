#!/usr/bin/python3
"""Scripted proxy for the updater's handshake tests.

Listens on 127.0.0.1, reads the client's first handshake request of the given
protocol (HTTP: up to the blank line; SOCKS: the method offer) and then does what
it is told: send fixed answer bytes and keep the connection open, say nothing, or
close. It never connects anywhere. Each request it read is appended to the log as
one line of hex.

On start it prints "READY port=<p>" on stdout.
"""

import argparse
import binascii
import ctypes
import signal
import socketserver
import sys
import threading


def die_with_parent():
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def read_http(sock):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 65536:
        chunk = sock.recv(4096)
        if not chunk:
            return None
        data += chunk
    return data


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_socks_offer(sock):
    head = read_exactly(sock, 2)
    if head is None:
        return None
    methods = read_exactly(sock, head[1]) if head[1] else b""
    return None if methods is None else head + methods


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        args = self.server.args
        try:
            request = read_http(self.request) if args.protocol == "http" else read_socks_offer(self.request)
            if request is None:
                return
            with self.server.lock:
                with open(args.log, "a") as f:
                    f.write(binascii.hexlify(request).decode() + "\n")
            if args.action == "close":
                return
            if args.action == "answer":
                self.request.sendall(binascii.unhexlify(args.answer))
            # keep the connection open (silent, or after the answer) until the client closes it
            while self.request.recv(4096):
                pass
        except OSError:
            return


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description="Scripted proxy on 127.0.0.1.")
    parser.add_argument("--protocol", choices=["http", "socks"], required=True)
    parser.add_argument("--action", choices=["answer", "silent", "close"], required=True)
    parser.add_argument("--answer", default="", help="hex of the answer bytes")
    parser.add_argument("--log", required=True, help="file of the requests read, one hex line each")
    args = parser.parse_args()
    die_with_parent()

    server = Server(("127.0.0.1", 0), Handler)
    server.args = args
    server.lock = threading.Lock()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("READY port=%d" % server.server_address[1], flush=True)
    try:
        while not stop.wait(0.5):
            pass
    finally:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
