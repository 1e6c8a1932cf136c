#!/usr/bin/python3
"""Update test server.

Speaks the updater's request/reply protocol on two loopback TCP ports: the lookup
port (company server address, commands 620 and 129) and the upgrade port (file
lists 2001/2002, update archive 2003, installer 2004/2006). Every packet is bare on
the stream: command, status, reserved and body length as four little-endian 16-bit
numbers, then the body. Fields of a body end with 0x01, a record with 0x02.

Every request is written to the request log (one JSON object a line) and kept for
the control port, which also sets the answers and scripts replies (see
CONTROL_HELP). It binds to 127.0.0.1 only.

On start it prints "READY lookup=<p> upgrade=<p> control=<p>" on stdout; SIGTERM
or SIGINT stops it.
"""

import argparse
import binascii
import ctypes
import json
import re
import signal
import socket
import socketserver
import struct
import sys
import threading
import time

HEADER = struct.Struct("<HHHH")  # command, status, reserved, body length
MAX_BODY = 38400
FIELD_SEP = b"\x01"
RECORD_SEP = b"\x02"

STATUS_OK = 2
STATUS_FAILED = 3
STATUS_NOTHING = 4
STATUS_INSTALLER = 5

CMD_QUERY = 620
CMD_QUERY_EX = 129
CMD_MASTER_XML = 2001
CMD_PRODUCT_XML = 2002
CMD_UPDATE_URL = 2003
CMD_SETUP_URL = 2004
CMD_SETUP_EX_URL = 2006

LOOKUP_COMMANDS = (CMD_QUERY, CMD_QUERY_EX)
UPGRADE_COMMANDS = (CMD_MASTER_XML, CMD_PRODUCT_XML, CMD_UPDATE_URL, CMD_SETUP_URL, CMD_SETUP_EX_URL)

# The one statement the lookup port answers; the company code is a MySQL literal.
QUERY_RE = re.compile(
    r"^select serverip,checkerversion from companyserverinfo where companycode='((?:[^'\\]|''|\\.)*)'$",
    re.DOTALL)

CONTROL_HELP = """\
ping                          -> OK
company CODE IP VERSION       the lookup answer for CODE (620 and 129)
patch PATH|-                  2003 answers 2 and PATH, or 4 (up to date) with -
setup PATH|-                  2004 answers 2 and PATH, or 3 with -
setupex STATUS                2006 answers STATUS (2, 4 or 5) with an empty body
rule CMD reply SUB HEX        answer CMD with SUB and the body HEX instead
rule CMD before CMD2 SUB HEX  send the packet CMD2/SUB/HEX just before the reply to CMD
rule CMD raw HEX              send the bytes HEX instead of the reply
rule CMD silent               never answer CMD
rule CMD close                close the connection instead of answering CMD
rule CMD delay MS             hold the reply to CMD for MS milliseconds
rule CMD hold                 hold the replies to CMD until "release CMD" (at most 120 s)
release CMD                   lets the held replies to CMD go
clear                         forget rules, answers and the request log
count CMD                     -> OK <requests with CMD>
last CMD                      -> OK <hex of the last request body with CMD, - when empty>
lastraw CMD                   -> OK <hex of the last whole request packet with CMD>
connections                   -> OK <connections accepted so far>
help                          -> this text, one line
"""


def log(fmt, *args):
    sys.stderr.write("update-server: " + (fmt % args if args else fmt) + "\n")
    sys.stderr.flush()


def die_with_parent():
    """The server ends when the process that started it ends."""
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def packet(command, status, body=b""):
    return HEADER.pack(command, status, 0, len(body)) + body


def hexed(data):
    return binascii.hexlify(data).decode() if data else "-"


def unhex(text):
    return b"" if text == "-" else binascii.unhexlify(text)


def sql_unescape(literal):
    out, i = [], 0
    while i < len(literal):
        c = literal[i]
        if c == "\\" and i + 1 < len(literal):
            out.append(literal[i + 1])
            i += 2
        elif c == "'" and literal[i + 1:i + 2] == "'":
            out.append("'")
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


class State:
    def __init__(self, log_path):
        self.lock = threading.Lock()
        self.log_file = open(log_path, "a", encoding="utf-8") if log_path else None
        self.connections = 0
        self.clear()

    def clear(self):
        with self.lock:
            self.companies = {}
            self.patch = None
            self.setup = None
            self.setup_ex = STATUS_OK
            self.rules = {}
            self.requests = []
            # Released on clear, so that no reply stays held for a rule that is gone.
            for held in getattr(self, "held", {}).values():
                held.set()
            self.held = {}

    def held_event(self, command):
        with self.lock:
            return self.held.setdefault(command, threading.Event())

    def record(self, port, command, status, reserved, body, raw):
        entry = {"time": round(time.time(), 3), "port": port, "command": command, "status": status,
                 "reserved": reserved, "length": len(body), "body": hexed(body)}
        with self.lock:
            self.requests.append((command, body, raw))
            if self.log_file:
                self.log_file.write(json.dumps(entry) + "\n")
                self.log_file.flush()


class ClientHandler(socketserver.BaseRequestHandler):
    def setup(self):
        self.state = self.server.state
        with self.state.lock:
            self.state.connections += 1

    def read_exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.request.recv(count - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def handle(self):
        try:
            while True:
                header = self.read_exactly(HEADER.size)
                if header is None:
                    return
                command, status, reserved, length = HEADER.unpack(header)
                body = self.read_exactly(length) if length else b""
                if body is None:
                    return
                self.state.record(self.server.role, command, status, reserved, body, header + body)
                if length > MAX_BODY or not self.answer(command, body):
                    return
        except (ConnectionError, OSError):
            return

    def answer(self, command, body):
        """Sends the reply; False closes the connection."""
        with self.state.lock:
            rule = dict(self.state.rules.get(command, {}))
        if "delay" in rule:
            time.sleep(rule["delay"] / 1000.0)
        if rule.get("hold"):
            self.state.held_event(command).wait(120)
        if rule.get("silent"):
            return True
        if rule.get("close"):
            return False
        if "before" in rule:
            self.request.sendall(packet(*rule["before"]))
        if "raw" in rule:
            self.request.sendall(rule["raw"])
            return True
        if "reply" in rule:
            self.request.sendall(packet(command, *rule["reply"]))
            return True
        status, reply = self.default_reply(command, body)
        self.request.sendall(packet(command, status, reply))
        return True

    def default_reply(self, command, body):
        role = self.server.role
        if role == "lookup" and command in LOOKUP_COMMANDS:
            return self.lookup(command, body)
        if role == "upgrade" and command in UPGRADE_COMMANDS:
            return self.upgrade(command, body)
        return STATUS_FAILED, b""

    def lookup(self, command, body):
        if command == CMD_QUERY:
            fields = body.split(FIELD_SEP)
            # statement, column count "2" and the record end
            if len(fields) != 2 or fields[1] != b"2" + RECORD_SEP:
                return STATUS_FAILED, b""
            match = QUERY_RE.match(fields[0].decode("utf-8", "replace"))
            if not match:
                return STATUS_FAILED, b""
            code = sql_unescape(match.group(1))
        else:
            if not body.endswith(RECORD_SEP):
                return STATUS_FAILED, b""
            code = body[:-1].decode("utf-8", "replace")
        with self.state.lock:
            found = self.state.companies.get(code)
        if not found:
            return STATUS_OK, b""  # no row
        ip, version = found
        return STATUS_OK, ip.encode() + FIELD_SEP + version.encode() + FIELD_SEP + RECORD_SEP

    def upgrade(self, command, body):
        with self.state.lock:
            patch, setup, setup_ex = self.state.patch, self.state.setup, self.state.setup_ex
        if command in (CMD_MASTER_XML, CMD_PRODUCT_XML):
            name, sep, rest = body.partition(FIELD_SEP)
            if not sep or not rest.endswith(RECORD_SEP) or not name.endswith(b".xml"):
                return STATUS_FAILED, b""
            return STATUS_OK, b""
        if command == CMD_UPDATE_URL:
            return (STATUS_OK, patch.encode()) if patch else (STATUS_NOTHING, b"")
        if command == CMD_SETUP_URL:
            if not body.endswith(RECORD_SEP):
                return STATUS_FAILED, b""
            return (STATUS_OK, setup.encode()) if setup else (STATUS_FAILED, b"")
        if command == CMD_SETUP_EX_URL:
            return setup_ex, b""
        return STATUS_FAILED, b""


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        for raw in self.rfile:
            line = raw.decode("utf-8", "replace").strip()
            if not line:
                continue
            try:
                reply = "OK " + self.run(line.split())
            except (ValueError, IndexError, KeyError, binascii.Error) as e:
                reply = "ERR %s" % e
            self.wfile.write((reply.rstrip() + "\n").encode())
            self.wfile.flush()

    def run(self, words):
        state = self.server.state
        op = words[0]
        if op == "ping":
            return ""
        if op == "help":
            return CONTROL_HELP.replace("\n", " | ")
        if op == "clear":
            state.clear()
            return ""
        if op == "release":
            state.held_event(int(words[1])).set()
            return ""
        if op == "company":
            with state.lock:
                state.companies[words[1]] = (words[2], words[3])
            return ""
        if op in ("patch", "setup"):
            value = None if words[1] == "-" else words[1]
            with state.lock:
                setattr(state, op, value)
            return ""
        if op == "setupex":
            with state.lock:
                state.setup_ex = int(words[1])
            return ""
        if op == "rule":
            command, kind = int(words[1]), words[2]
            with state.lock:
                rule = state.rules.setdefault(command, {})
                if kind == "reply":
                    rule["reply"] = (int(words[3]), unhex(words[4]))
                elif kind == "before":
                    rule["before"] = (int(words[3]), int(words[4]), unhex(words[5]))
                elif kind == "raw":
                    rule["raw"] = unhex(words[3])
                elif kind in ("silent", "close", "hold"):
                    rule[kind] = True
                elif kind == "delay":
                    rule["delay"] = int(words[3])
                else:
                    raise ValueError("unknown rule " + kind)
            return ""
        if op in ("count", "last", "lastraw"):
            command = int(words[1])
            with state.lock:
                matching = [r for r in state.requests if r[0] == command]
            if op == "count":
                return str(len(matching))
            if not matching:
                raise ValueError("no request %d" % command)
            return hexed(matching[-1][1] if op == "last" else matching[-1][2])
        if op == "connections":
            with state.lock:
                return str(state.connections)
        raise ValueError("unknown command " + op)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, handler, state, role):
        self.state = state
        self.role = role
        super().__init__(("127.0.0.1", port), handler)


def main():
    parser = argparse.ArgumentParser(description="Update test server on 127.0.0.1.")
    parser.add_argument("--lookup-port", type=int, default=0, help="lookup port (0: a free one)")
    parser.add_argument("--upgrade-port", type=int, default=0, help="upgrade port (0: a free one)")
    parser.add_argument("--control-port", type=int, default=0, help="control port (0: a free one)")
    parser.add_argument("--log", help="request log: one JSON object per request")
    parser.add_argument("--company", action="append", default=[], metavar="CODE=IP,VERSION",
                        help="a lookup answer, as the control command 'company'")
    parser.add_argument("--patch", help="server path answered to 2003")
    parser.add_argument("--setup", help="server path answered to 2004")
    args = parser.parse_args()
    die_with_parent()

    state = State(args.log)
    for item in args.company:
        code, _, rest = item.partition("=")
        ip, _, version = rest.partition(",")
        state.companies[code] = (ip, version)
    state.patch, state.setup = args.patch, args.setup

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    servers = [Server(args.lookup_port, ClientHandler, state, "lookup"),
               Server(args.upgrade_port, ClientHandler, state, "upgrade"),
               Server(args.control_port, ControlHandler, state, "control")]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("READY lookup=%d upgrade=%d control=%d" % tuple(s.server_address[1] for s in servers), flush=True)
    try:
        while not stop.wait(0.5):
            pass
    finally:
        for server in servers:
            server.shutdown()
            server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
