#!/usr/bin/python3
"""Classroom test server.

Speaks the classroom packet protocol on a loopback TCP port: 8-byte frames
("YOLM" data frames, "RCOP"/"RCON"/"DCON" control frames), session command
packets inside the data frames, the board relay (224) and the shared-content
requests (218, 220, 221, 223, 480, 481) with a per-room shared list, and the SQL
commands 620-623 run on a private
MariaDB server with a main and a site database full of demo data (demo.sql, then
the other .sql files of this folder in name order). The site commands 622/623
reach the site database with a partner's site key and the main database with the
brand's own key. It also answers the keep-alive (97) and the server time (177).

A second loopback port takes line commands that let tests steer the server:
push a notification, drop every connection, delay, refuse, fail or replace a
reply, fix the session id, and read what the clients sent. See CONTROL_HELP.

A third loopback port serves the web site's login page at "/login": the member
logs in with the e-mail and password of qv_user, and the page reports the member's
id and status in the elements "varsk_qvid" and "varsk_qvstat" and clicks
"varsk_qvlogin" (status "0" for a wrong login), as the web login of the client
expects; its script function validate_login runs the login.

On start it prints one line "READY port=<p> control=<c> web=<w>" on stdout; SIGTERM or
SIGINT stops it together with its MariaDB server.
"""

import argparse
import http.server
import json
import urllib.parse
import ctypes
import datetime
import decimal
import os
import secrets
import shutil
import signal
import socket
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time

import pymysql

HEADER = struct.Struct("<4sHH")        # magic, relay flag, payload length
CMD_HEADER = struct.Struct("<HHHH")    # command, sub, reserved, text length
MAX_FRAME_PAYLOAD = 38600
MAX_TEXT = 38400
FIELD_SEP = "\x01"
RECORD_SEP = "\x02"
CONTROL_MAGICS = (b"RCOP", b"RCON", b"DCON")
DATA_MAGICS = (b"YOLM", b"YOLR", b"YOLF")

STATUS_OK = 2
STATUS_FAILED = 3

CMD_KEEP_ALIVE = 97
CMD_SERVER_TIME = 177
CMD_SQL_QUERY = 620
CMD_SQL_EXECUTE = 621
CMD_SITE_SQL_QUERY = 622
CMD_SITE_SQL_EXECUTE = 623
CMD_BOARD_RELAY = 224
CMD_DOCSHARE_INSERT = 218
CMD_DOCSHARE_DELETE_PAGE = 220
CMD_DOCSHARE_DELETE = 221
CMD_DOCSHARE_SELECT = 223
CMD_DOCSHARE_COUNT = 480
CMD_DOCSHARE_LIST = 481
DOCSHARE_COMMANDS = (CMD_DOCSHARE_INSERT, CMD_DOCSHARE_DELETE_PAGE, CMD_DOCSHARE_DELETE, CMD_DOCSHARE_SELECT,
                     CMD_DOCSHARE_COUNT, CMD_DOCSHARE_LIST)

# The 620 request carries a kind after the column count: 3 names a database in the
# next field, 5 means the school user table.
KIND_DATABASE = "3"
KIND_USER_TABLE = "5"

MAIN_DB = "classroom_main"
SITE_DB = "classroom_site"
# The brand's own site key: its 622/623 statements run on the main database.
BRAND_SITE_KEY = "VELQUOR"
HERE = os.path.dirname(os.path.abspath(__file__))

CONTROL_HELP = """\
ping                        -> OK
sessionid N|auto            answer RCOP with N (auto: 1001, 1002, ...)
rule KEY delay MS           hold the reply to KEY for MS milliseconds
rule KEY refuse             never answer KEY
rule KEY fail N             answer the Nth KEY packet of each connection with status 3, unrun
rule KEY dropafter N        answer the Nth KEY packet of each connection, then close that connection
rule KEY dropunanswered N   run the Nth KEY packet of each connection, then close that connection unanswered
rule KEY hold N             hold the answer to the Nth KEY packet or frame of each connection until its next
                            KEY packet or a release
release KEY                 send every held answer to KEY now -> OK <answers sent>
rule KEY reply SUB HEX      answer KEY with SUB and the text HEX instead
rule KEY before CMD SUB HEX send the packet CMD/SUB/HEX just before the reply to KEY
clear                       forget rules, counters and the fixed session id
push CMD SUB HEX            send a packet to every client -> OK <clients>
drop                        close every client connection -> OK <clients>
clients                     -> OK <connected clients>
count KEY                   -> OK <packets or frames received with KEY>
last KEY                    -> OK <hex of the last text received with KEY>
texts KEY                   -> OK <hex of every text received with KEY, comma-separated, oldest first>
times KEY                   -> OK <monotonic clock in ms when each KEY was received, comma-separated, oldest first>
shared ROOM                 -> OK <records in the room's shared list>
sharedlist ROOM             -> OK <hex of the room's shared list as a 481 reply would give it>
students SCHOOL             -> OK <hex of the school's students: id, name, grade and class, as 620 rows>
roomstudents                -> OK <hex of the web rooms' students: owner's e-mail, student's e-mail and name, as 620 rows>
engine main|site TABLE NAME store TABLE with the storage engine NAME (MyISAM keeps no transactions)
KEY is a command number or one of RCOP, RCON, DCON; HEX is UTF-8 text in hex ("-" is empty).
"""


def log(fmt, *args):
    if not State.quiet:
        sys.stderr.write("classroom-server: " + (fmt % args if args else fmt) + "\n")
        sys.stderr.flush()


def die_with_parent():
    """Children end when the server process ends, however it ends."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def frame(magic, payload):
    return HEADER.pack(magic, 0, len(payload)) + payload


def command_packet(command, sub, text):
    return CMD_HEADER.pack(command, sub, 0, len(text)) + text


class BadRequest(Exception):
    pass


class MariaDB:
    """A private MariaDB server on its own data folder and socket, no networking."""

    def __init__(self, root):
        self.root = root
        self.datadir = os.path.join(root, "mariadb")
        self.pidfile = os.path.join(root, "mariadb.pid")
        self.errlog = os.path.join(root, "mariadb.err")
        self.tmpdir = os.path.join(root, "tmp")  # own temporary tables: servers may run side by side
        self.socket = os.path.join(root, "mariadb.sock")
        self.sockdir = None
        if len(self.socket) > 100:  # beyond what a unix socket address holds
            self.sockdir = tempfile.mkdtemp(prefix="classroom-db-")
            self.socket = os.path.join(self.sockdir, "mariadb.sock")
        self.user = os.environ.get("USER") or "root"
        if os.geteuid() == 0:
            self.user = "root"
        self.password = secrets.token_hex(16)
        self.process = None

    @staticmethod
    def _tool(name):
        found = shutil.which(name) or shutil.which(name, path="/usr/sbin:/usr/bin:/sbin:/bin")
        if not found:
            raise RuntimeError(name + " not found (install mariadb-server)")
        return found

    def start(self):
        os.makedirs(self.tmpdir, exist_ok=True)
        if not os.path.isdir(os.path.join(self.datadir, "mysql")):
            shutil.rmtree(self.datadir, ignore_errors=True)
            result = subprocess.run(
                [self._tool("mariadb-install-db"), "--no-defaults", "--datadir=" + self.datadir,
                 "--auth-root-authentication-method=normal", "--skip-test-db", "--user=" + self.user,
                 "--tmpdir=" + self.tmpdir],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if result.returncode != 0:
                raise RuntimeError("mariadb-install-db failed:\n" + result.stdout)
        if os.path.exists(self.socket):
            os.unlink(self.socket)
        self.process = subprocess.Popen(
            [self._tool("mariadbd"), "--no-defaults", "--datadir=" + self.datadir,
             "--socket=" + self.socket, "--skip-networking", "--user=" + self.user, "--tmpdir=" + self.tmpdir,
             "--pid-file=" + self.pidfile, "--log-error=" + self.errlog,
             "--innodb-flush-log-at-trx-commit=2", "--skip-log-bin"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
        deadline = time.monotonic() + 30
        while True:
            if self.process.poll() is not None:
                raise RuntimeError("mariadbd ended at start; see " + self.errlog)
            try:
                admin = pymysql.connect(unix_socket=self.socket, user="root", charset="utf8mb4",
                                        client_flag=pymysql.constants.CLIENT.MULTI_STATEMENTS)
                break
            except pymysql.err.OperationalError:
                if time.monotonic() > deadline:
                    raise RuntimeError("mariadbd did not answer within 30 s")
                time.sleep(0.05)
        try:
            self._load(admin)
        finally:
            admin.close()

    @staticmethod
    def _scripts():
        """demo.sql (which creates the databases) first, then the other scripts."""
        others = sorted(name for name in os.listdir(HERE) if name.endswith(".sql") and name != "demo.sql")
        return [os.path.join(HERE, name) for name in ["demo.sql"] + others]

    def _load(self, admin):
        with admin.cursor() as cur:
            for path in self._scripts():
                with open(path, encoding="utf-8") as f:
                    cur.execute(f.read())
                while cur.nextset():
                    pass
            # Client statements run as an account that reaches only the two databases.
            cur.execute("CREATE OR REPLACE USER 'classroom'@'localhost' IDENTIFIED BY %s", (self.password,))
            for db in (MAIN_DB, SITE_DB):
                cur.execute("GRANT SELECT, INSERT, UPDATE, DELETE ON %s.* TO 'classroom'@'localhost'" % db)
        admin.commit()

    def connect(self, database):
        return pymysql.connect(unix_socket=self.socket, user="classroom", password=self.password,
                               database=database, charset="utf8mb4", autocommit=True)

    def set_engine(self, database, table, engine):
        """Switches a table's storage engine, as the administrator (clients may not)."""
        for name in (table, engine):
            if not name.replace("_", "").isalnum():
                raise ValueError("bad name %r" % name)
        admin = pymysql.connect(unix_socket=self.socket, user="root", charset="utf8mb4", database=database)
        try:
            with admin.cursor() as cur:
                cur.execute("ALTER TABLE `%s` ENGINE=%s" % (table, engine))
        finally:
            admin.close()

    def fetch(self, database, statement, args=()):
        """The rows of one statement, on a connection of its own (closed after it)."""
        conn = self.connect(database)
        try:
            with conn.cursor() as cur:
                cur.execute(statement, args)
                return cur.fetchall()
        finally:
            conn.close()

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.sockdir:
            shutil.rmtree(self.sockdir, ignore_errors=True)


class Rule:
    def __init__(self):
        self.delay_ms = 0
        self.refuse = False
        self.fail_nth = 0     # fail the Nth packet of a connection (0: none)
        self.drop_after = 0   # close the connection after answering its Nth packet (0: never)
        self.drop_unanswered = 0  # run the Nth packet, then close the connection without its answer
        self.hold_nth = 0     # hold the answer to the Nth packet until the next one comes (0: none)
        self.reply = None     # (sub, bytes)
        self.before = []      # [(command, sub, bytes)]


class SharedRecord:
    """One shared page: the 481 reply gives board id, content, page, file, show flag,
    the time it was shared and an empty seventh field."""

    def __init__(self, board, content, page, file_name):
        self.board = board
        self.content = content
        self.page = page
        self.file = file_name
        self.show = 0
        self.when = datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S")

    def row(self):
        return (self.board, self.content, self.page, self.file, self.show, self.when, "")


class State:
    """What the control port changes and reads; shared by every connection."""
    quiet = False

    def __init__(self, db, site_keys):
        self.db = db
        self.site_keys = set(site_keys)
        self.lock = threading.Lock()
        self.clients = set()
        self.clear()

    def clear(self):
        with self.lock:
            self.rules = {}
            self.fixed_session_id = None
            self.next_session_id = 1001
            self.counts = {}
            self.last = {}
            self.texts = {}
            self.times = {}
            self.shared = {}   # room -> [SharedRecord] in insertion order

    def rule(self, key, create=False):
        with self.lock:
            if create:
                return self.rules.setdefault(key, Rule())
            return self.rules.get(key)

    def session_id(self):
        with self.lock:
            if self.fixed_session_id is not None:
                return self.fixed_session_id
            self.next_session_id += 1
            return self.next_session_id - 1

    def record(self, key, text):
        with self.lock:
            self.counts[key] = self.counts.get(key, 0) + 1
            self.last[key] = text
            self.texts.setdefault(key, []).append(text)
            self.times.setdefault(key, []).append(time.monotonic())

    def docshare(self, command, text):
        """The shared-content list of a room: insert (218), delete a page (220) or a
        content (221), select (223), count (480) and list (481)."""
        fields = split_record(text).split(FIELD_SEP)
        with self.lock:
            if command == CMD_DOCSHARE_INSERT:
                if len(fields) != 5:
                    raise BadRequest("218 needs 5 fields")
                room, content, page, file_name, board = fields
                records = self.shared.setdefault(int(room), [])
                records[:] = [r for r in records if not (r.board == board and r.file == file_name)]
                records.append(SharedRecord(board, content, page, file_name))
                return b""
            if command in (CMD_DOCSHARE_DELETE_PAGE, CMD_DOCSHARE_DELETE, CMD_DOCSHARE_SELECT):
                need = 4 if command == CMD_DOCSHARE_SELECT else 3
                if len(fields) != need:
                    raise BadRequest("%d needs %d fields" % (command, need))
                records = self.shared.setdefault(int(fields[0]), [])
                board, file_name = fields[1], fields[2]
                named = [r for r in records if r.board == board and r.file == file_name]
                if command == CMD_DOCSHARE_DELETE_PAGE:
                    records[:] = [r for r in records if r not in named]
                elif command == CMD_DOCSHARE_DELETE:
                    contents = {r.content for r in named}
                    records[:] = [r for r in records if not (r.board == board and r.content in contents)]
                else:
                    for r in records:
                        if r.board == board:
                            r.show = 1 if r in named else 0
                return b""
            if command == CMD_DOCSHARE_COUNT:
                if len(fields) != 2:
                    raise BadRequest("480 needs 2 fields")
                return (str(len(self.room_list(int(fields[0]), fields[1]))) + RECORD_SEP).encode()
            # 481: room, first, count, then "multiboard" and the board id, or a project number.
            if len(fields) == 5 and fields[3] == "multiboard":
                records = self.room_list(int(fields[0]), fields[4])
            elif len(fields) == 4 and fields[3].isdigit():
                records = self.room_list(int(fields[0]), None)
            else:
                raise BadRequest("481 of an unknown form")
            first, count = int(fields[1]), int(fields[2])
            return rows_text(r.row() for r in records[first:first + count])

    def room_list(self, room, board):
        return [r for r in self.shared.get(room, []) if board is None or r.board == board]

    def snapshot_clients(self):
        with self.lock:
            return list(self.clients)


def field_text(value):
    if value is None:
        text = ""
    elif isinstance(value, (bytes, bytearray)):
        text = bytes(value).decode("utf-8", "replace")
    elif isinstance(value, datetime.datetime):
        text = value.strftime("%Y-%m-%d %H:%M:%S")
    elif isinstance(value, decimal.Decimal):
        text = format(value, "f")
    else:
        text = str(value)
    # Fields are plain text: the separators cannot appear inside one.
    return text.replace(FIELD_SEP, "").replace(RECORD_SEP, "")


def rows_text(rows):
    """Rows as fields joined by U+0001, each row ended by U+0002, whole rows only,
    at most MAX_TEXT bytes of UTF-8."""
    out = bytearray()
    for row in rows:
        record = (FIELD_SEP.join(field_text(v) for v in row) + RECORD_SEP).encode("utf-8")
        if len(out) + len(record) > MAX_TEXT:
            log("reply cut after %d bytes", len(out))
            break
        out += record
    return bytes(out)


def split_record(text):
    if not text.endswith(RECORD_SEP):
        raise BadRequest("request text does not end with U+0002")
    return text[:-1]


def parse_count(text):
    if not text.isdigit():
        raise BadRequest("column count %r is not a number" % text)
    return int(text)


class ClientHandler(socketserver.BaseRequestHandler):
    """One client connection: reads frames, answers them in order."""

    def setup(self):
        self.state = self.server.state
        self.send_lock = threading.Lock()
        self.connections = {}
        self.packets = {}     # data packets of this connection per command key
        self.held = {}        # command key -> answer held back until the next packet with that key
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with self.state.lock:
            self.state.clients.add(self)
        log("client %s:%d connected", *self.client_address)

    def finish(self):
        with self.state.lock:
            self.state.clients.discard(self)
        for conn in self.connections.values():
            try:
                conn.close()
            except Exception:
                pass
        log("client %s:%d gone", *self.client_address)

    def send(self, data):
        with self.send_lock:
            try:
                self.request.sendall(data)
            except OSError:
                pass

    def send_packet(self, command, sub, text):
        self.send(frame(b"YOLM", command_packet(command, sub, text)))

    def answer_frame(self, key, rule, data):
        """Sends an answer, or holds it back when a hold rule names this packet."""
        if rule and rule.hold_nth and self.packets[key] == rule.hold_nth:
            log("%s: answer to number %d of this connection held", key, self.packets[key])
            with self.send_lock:
                self.held[key] = data
            return
        self.send(data)

    def release(self, key):
        """Sends the answer held back for `key`; True when there was one."""
        with self.send_lock:
            data = self.held.pop(key, None)
        if data is None:
            return False
        self.send(data)
        return True

    def drop(self):
        # A dropped client no longer counts, even before its handler thread sees the end.
        with self.state.lock:
            self.state.clients.discard(self)
        try:
            self.request.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def handle(self):
        buffer = bytearray()
        while True:
            try:
                chunk = self.request.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            buffer += chunk
            while len(buffer) >= HEADER.size:
                magic, _relay, length = HEADER.unpack_from(buffer)
                if length > MAX_FRAME_PAYLOAD:
                    log("frame length %d over %d: closing", length, MAX_FRAME_PAYLOAD)
                    return
                if len(buffer) < HEADER.size + length:
                    break
                payload = bytes(buffer[HEADER.size:HEADER.size + length])
                del buffer[:HEADER.size + length]
                self.on_frame(magic, payload)

    def on_frame(self, magic, payload):
        if magic in CONTROL_MAGICS:
            key = magic.decode()
            self.state.record(key, payload)
            self.packets[key] = self.packets.get(key, 0) + 1
            rule = self.state.rule(key)
            if rule and rule.delay_ms:
                time.sleep(rule.delay_ms / 1000.0)
            if rule and rule.refuse:
                return
            if magic == b"RCOP":
                self.answer_frame(key, rule, frame(b"RCOP", str(self.state.session_id()).encode()))
            elif magic == b"RCON":
                if payload.strip().lstrip(b"-").isdigit():
                    self.answer_frame(key, rule, frame(b"RCON", str(int(payload)).encode()))
            else:
                log("client %s:%d sent DCON", *self.client_address)
            return
        if magic not in DATA_MAGICS:
            log("frame with unknown magic %r ignored", magic)
            return
        if len(payload) < CMD_HEADER.size:
            log("data frame of %d bytes is no command packet", len(payload))
            return
        command, sub, _reserved, length = CMD_HEADER.unpack_from(payload)
        if length > len(payload) - CMD_HEADER.size or length > MAX_TEXT:
            log("command %d: text length %d does not match the frame", command, length)
            return
        text = payload[CMD_HEADER.size:CMD_HEADER.size + length]
        key = str(command)
        self.state.record(key, text)
        self.packets[key] = self.packets.get(key, 0) + 1
        # A held answer goes out only now, while the client waits for this packet's answer.
        self.release(key)
        rule = self.state.rule(key)
        if rule:
            for before in rule.before:
                self.send_packet(*before)
            if rule.delay_ms:
                time.sleep(rule.delay_ms / 1000.0)
            if rule.refuse:
                return
            if rule.fail_nth and self.packets[key] == rule.fail_nth:
                log("command %d: packet %d of this connection failed on request", command, self.packets[key])
                self.send_packet(command, STATUS_FAILED, b"")
                return
            if rule.reply:
                self.answer_frame(key, rule, frame(b"YOLM", command_packet(command, *rule.reply)))
                return
        status, reply = self.answer(command, sub, text)
        if rule and rule.drop_unanswered and self.packets[key] == rule.drop_unanswered:
            log("command %d: connection closed after running packet %d, unanswered, on request",
                command, self.packets[key])
            self.drop()
            return
        self.answer_frame(key, rule, frame(b"YOLM", command_packet(command, status, reply)))
        if rule and rule.drop_after and self.packets[key] == rule.drop_after:
            log("command %d: connection closed after packet %d on request", command, self.packets[key])
            self.drop()

    def answer(self, command, sub, text):
        if command == CMD_KEEP_ALIVE:
            return STATUS_OK, b""
        if command == CMD_SERVER_TIME:
            now = datetime.datetime.now()
            fields = (now.year, now.month, now.day, now.hour, now.minute, now.second)
            return STATUS_OK, (FIELD_SEP.join(str(v) for v in fields) + RECORD_SEP).encode()
        if command in (CMD_SQL_QUERY, CMD_SQL_EXECUTE, CMD_SITE_SQL_QUERY, CMD_SITE_SQL_EXECUTE):
            try:
                return STATUS_OK, self.run_sql(command, text.decode("utf-8"))
            except (BadRequest, UnicodeDecodeError) as e:
                log("command %d refused: %s", command, e)
                return STATUS_FAILED, str(e).encode("utf-8")[:MAX_TEXT]
            except pymysql.MySQLError as e:
                log("command %d failed: %s", command, e)
                return STATUS_FAILED, str(e).encode("utf-8")[:MAX_TEXT]
        if command == CMD_BOARD_RELAY:
            # The relay takes a board packet text: board id, U+0001, type, U+0001, payload.
            try:
                fields = text.decode("utf-8").split(FIELD_SEP, 2)
            except UnicodeDecodeError:
                return STATUS_FAILED, b""
            if len(fields) != 3 or not fields[0] or not fields[1].isdigit():
                log("224: not a board packet text")
                return STATUS_FAILED, b""
            return STATUS_OK, b""
        if command in DOCSHARE_COMMANDS:
            try:
                return STATUS_OK, self.state.docshare(command, text.decode("utf-8"))
            except (BadRequest, UnicodeDecodeError, ValueError) as e:
                log("command %d refused: %s", command, e)
                return STATUS_FAILED, b""
        log("command %d is not served", command)
        return STATUS_FAILED, b""

    def run_sql(self, command, text):
        if command == CMD_SQL_QUERY:
            body = split_record(text)
            parts = body.rsplit(FIELD_SEP, 3)
            if len(parts) == 4 and parts[2] == KIND_DATABASE:
                if not parts[3]:
                    raise BadRequest("no database named")
                return self.query(MAIN_DB, parts[0], parse_count(parts[1]))
            parts = body.rsplit(FIELD_SEP, 2)
            if len(parts) == 3 and parts[2] == KIND_USER_TABLE:
                return self.query(MAIN_DB, parts[0], parse_count(parts[1]))
            raise BadRequest("620 request of an unknown form")
        if command == CMD_SQL_EXECUTE:
            return self.execute(MAIN_DB, split_record(text))
        site_key, _, rest = text.partition(FIELD_SEP)
        if site_key == BRAND_SITE_KEY:
            database = MAIN_DB
        elif site_key in self.state.site_keys:
            database = SITE_DB
        else:
            raise BadRequest("unknown site key %r" % site_key)
        body = split_record(rest)
        if command == CMD_SITE_SQL_QUERY:
            statement, sep, count = body.rpartition(FIELD_SEP)
            if not sep:
                raise BadRequest("622 request without a column count")
            return self.query(database, statement, parse_count(count))
        return self.execute(database, body)

    def connection(self, database):
        conn = self.connections.get(database)
        if conn is None:
            conn = self.connections[database] = self.state.db.connect(database)
        return conn

    def query(self, database, statement, columns):
        with self.connection(database).cursor() as cur:
            cur.execute(statement)
            if cur.description is None:
                raise BadRequest("statement returned no rows")
            if len(cur.description) != columns:
                raise BadRequest("statement returns %d columns, request says %d"
                                 % (len(cur.description), columns))
            return rows_text(cur.fetchall())

    def execute(self, database, statement):
        with self.connection(database).cursor() as cur:
            cur.execute(statement)
        return b""


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        state = self.server.state
        for raw in self.rfile:
            words = raw.decode("utf-8", "replace").split()
            if not words:
                continue
            try:
                reply = self.run(state, words)
            except (ValueError, IndexError) as e:
                reply = "ERR " + (str(e) or "bad arguments")
            self.wfile.write((reply + "\n").encode())
            self.wfile.flush()

    @staticmethod
    def text(word):
        return b"" if word == "-" else bytes.fromhex(word)

    @staticmethod
    def key(word):
        word = word.upper()
        if word in ("RCOP", "RCON", "DCON"):
            return word
        return str(int(word))

    def run(self, state, words):
        op = words[0].lower()
        if op == "ping":
            return "OK"
        if op == "help":
            return "OK " + CONTROL_HELP.replace("\n", " | ")
        if op == "sessionid":
            with state.lock:
                state.fixed_session_id = None if words[1] == "auto" else int(words[1])
            return "OK"
        if op == "rule":
            key = self.key(words[1])
            kind = words[2].lower()
            rule = state.rule(key, create=True)
            with state.lock:
                if kind == "delay":
                    rule.delay_ms = int(words[3])
                elif kind == "refuse":
                    rule.refuse = True
                elif kind == "fail":
                    rule.fail_nth = int(words[3])
                elif kind == "dropafter":
                    rule.drop_after = int(words[3])
                elif kind == "dropunanswered":
                    rule.drop_unanswered = int(words[3])
                elif kind == "hold":
                    rule.hold_nth = int(words[3])
                elif kind == "reply":
                    rule.reply = (int(words[3]), self.text(words[4]))
                elif kind == "before":
                    rule.before.append((int(words[3]), int(words[4]), self.text(words[5])))
                else:
                    raise ValueError("unknown rule " + kind)
            return "OK"
        if op == "clear":
            state.clear()
            return "OK"
        if op == "push":
            clients = state.snapshot_clients()
            for client in clients:
                client.send_packet(int(words[1]), int(words[2]), self.text(words[3]))
            return "OK %d" % len(clients)
        if op == "drop":
            clients = state.snapshot_clients()
            for client in clients:
                client.drop()
            return "OK %d" % len(clients)
        if op == "clients":
            return "OK %d" % len(state.snapshot_clients())
        if op == "count":
            with state.lock:
                return "OK %d" % state.counts.get(self.key(words[1]), 0)
        if op == "release":
            key = self.key(words[1])
            return "OK %d" % sum(1 for client in state.snapshot_clients() if client.release(key))
        if op == "times":
            with state.lock:
                times = state.times.get(self.key(words[1]), [])
            return "OK " + ",".join("%.3f" % (t * 1000.0) for t in times)
        if op == "texts":
            with state.lock:
                texts = state.texts.get(self.key(words[1]), [])
            return "OK " + (",".join(t.hex() if t else "-" for t in texts) if texts else "")
        if op == "shared":
            with state.lock:
                return "OK %d" % len(state.shared.get(int(words[1]), []))
        if op == "sharedlist":
            with state.lock:
                rows = [r.row() for r in state.shared.get(int(words[1]), [])]
            text = rows_text(rows)
            return "OK " + (text.hex() if text else "-")
        if op in ("students", "roomstudents"):
            # What a run needs to lay out the students' server folders before anyone logs in:
            # the school's students, or the students signed up to a room of each web teacher.
            if op == "students":
                statement = ("SELECT identification, name, grade, class FROM user WHERE school = %s AND istutor = 0 "
                             "ORDER BY num")
                args = (words[1],)
            else:
                statement = ("SELECT DISTINCT r.owner_email, s.email, u.name FROM qv_room r "
                             "JOIN (SELECT room, email FROM qv_lesson_signup UNION "
                             "SELECT room, email FROM qv_video_signup) s ON s.room = r.room "
                             "JOIN qv_user u ON u.email = s.email "
                             "WHERE r.email = r.owner_email AND s.email <> r.owner_email ORDER BY r.owner_email, s.email")
                args = ()
            text = rows_text(state.db.fetch(MAIN_DB, statement, args))
            return "OK " + (text.hex() if text else "-")
        if op == "engine":
            databases = {"main": MAIN_DB, "site": SITE_DB}
            if words[1] not in databases:
                raise ValueError("no database " + words[1])
            state.db.set_engine(databases[words[1]], words[2], words[3])
            return "OK"
        if op == "last":
            with state.lock:
                text = state.last.get(self.key(words[1]))
            return "OK " + (text.hex() if text else "-")
        raise ValueError("unknown command " + op)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, host, port, handler, state):
        self.state = state
        super().__init__((host, port), handler)


LOGIN_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Member login</title></head>
<body style="font-family: sans-serif; margin: 24px">
<h2>Member login</h2>
<form id="form" onsubmit="validate_login(''); return false;">
<p><label>E-mail <input id="email" autofocus></label></p>
<p><label>Password <input id="pass" type="password"></label></p>
<p><button type="submit">Log in</button></p>
</form>
<p id="message"></p>
<input type="hidden" id="varsk_qvid" value="">
<input type="hidden" id="varsk_qvstat" value="0">
<button id="varsk_qvlogin" style="display: none"></button>
<script>
function validate_login(arg) {
  var body = new URLSearchParams();
  body.set("email", document.getElementById("email").value);
  body.set("pass", document.getElementById("pass").value);
  fetch("/login/check", {method: "POST", body: body})
    .then(function (r) { return r.json(); })
    .then(function (r) {
      document.getElementById("varsk_qvid").value = r.id;
      document.getElementById("varsk_qvstat").value = r.status;
      document.getElementById("message").textContent = r.status === "0" ? "Wrong e-mail or password." : "";
      document.getElementById("varsk_qvlogin").click();
    });
}
</script>
</body></html>
"""


class WebLoginHandler(http.server.BaseHTTPRequestHandler):
    """The web site's login page and its check against qv_user."""

    def log_message(self, fmt, *args):
        log("web: " + fmt, *args)

    def send(self, code, kind, body):
        data = body.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", kind + "; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if urllib.parse.urlsplit(self.path).path == "/login":
            self.send(200, "text/html", LOGIN_PAGE)
        else:
            self.send(404, "text/plain", "not found")

    def do_POST(self):
        if urllib.parse.urlsplit(self.path).path != "/login/check":
            self.send(404, "text/plain", "not found")
            return
        length = min(int(self.headers.get("Content-Length") or 0), 4096)
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8", "replace"))
        email = form.get("email", [""])[0]
        password = form.get("pass", [""])[0]
        rows = self.server.state.db.fetch(MAIN_DB, "SELECT email, status FROM qv_user WHERE email = %s AND pass = %s",
                                          (email, password))
        answer = {"id": rows[0][0], "status": str(rows[0][1])} if rows else {"id": email, "status": "0"}
        self.send(200, "application/json", json.dumps(answer))


class WebServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, host, state):
        self.state = state
        super().__init__((host, 0), WebLoginHandler)


def main():
    parser = argparse.ArgumentParser(description="Classroom test server on a loopback address.")
    parser.add_argument("--host", default="127.0.0.1",
                        help="loopback address of the three ports (default 127.0.0.1)")
    parser.add_argument("--data", required=True, help="private folder for the MariaDB data and socket")
    parser.add_argument("--port", type=int, default=0, help="packet port (0: a free one)")
    parser.add_argument("--control-port", type=int, default=0, help="control port (0: a free one)")
    parser.add_argument("--site-key", action="append", default=None,
                        help="site key of the site database for 622/623 (default: demo-academy and DORVAN, "
                             "the partner site whose web root the demo papers sit under; "
                             + BRAND_SITE_KEY + " always reaches the main database)")
    parser.add_argument("--quiet", action="store_true", help="no log lines on stderr")
    args = parser.parse_args()
    State.quiet = args.quiet

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    db = MariaDB(os.path.abspath(args.data))
    servers = []
    try:
        db.start()
        state = State(db, args.site_key or ["demo-academy", "DORVAN"])
        servers = [Server(args.host, args.port, ClientHandler, state),
                   Server(args.host, args.control_port, ControlHandler, state), WebServer(args.host, state)]
        for server in servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()
        print("READY port=%d control=%d web=%d" % tuple(server.server_address[1] for server in servers),
              flush=True)
        log("serving on %s:%d, control on %d, MariaDB socket %s", args.host,
            servers[0].server_address[1], servers[1].server_address[1], db.socket)
        while not stop.wait(0.5):
            pass
    except Exception as e:  # reported once, then the database is stopped below
        sys.stderr.write("classroom-server: %s\n" % e)
        return 1
    finally:
        for server in servers:
            server.shutdown()
            server.server_close()
        db.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
