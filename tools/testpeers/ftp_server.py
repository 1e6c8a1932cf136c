#!/usr/bin/python3
"""A small FTP server for tests: one user with a password and a root folder, bound
to 127.0.0.1. With --port 0 (the default) the system picks a free port. Once the
server listens, the port is printed on standard output as "PORT <n>". SIGTERM or
SIGINT stops it.

With --command-log it writes down each command it receives, so that a test can wait
for a client to reach a step. Options make it misbehave the way some servers do, for tests of what a client does
about it: refuse commands, answer late, keep less of an upload than it confirms,
send less of a download than the file holds, list in another form (DOS, Unix lines
without a date, lines of MLSD no client reads), answer a full disk with the reply of
one's own choosing.

Run it with Debian's /usr/bin/python3, which sees the python3-pyftpdlib package.
"""
import argparse
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
import errno
import time

from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


# The commands a client sends to set a transfer up, which a hold lets through: a client
# waits on those with time-outs of its own.
DATA_SETUP = ("EPSV", "PASV", "EPRT", "PORT", "TYPE", "REST")


class CutFile(object):
    """A file object that lets through only the first `limit` bytes written to or
    read from it; with `drop` the file is removed when closed."""

    def __init__(self, f, limit, drop=False):
        self._f = f
        self._limit = limit
        self._done = 0
        self._drop = drop

    def write(self, data):
        room = max(0, self._limit - self._done)
        self._f.write(data[:room])
        self._done += len(data)
        return len(data)

    def read(self, size=-1):
        room = max(0, self._limit - self._done)
        data = self._f.read(room if size is None or size < 0 else min(size, room))
        self._done += len(data)
        return data

    def close(self):
        name = self._f.name
        self._f.close()
        if self._drop:
            try:
                os.remove(name)
            except OSError:
                pass

    def __getattr__(self, name):
        return getattr(self._f, name)


class QuotaFile(object):
    """A file object whose writes fail as a full disk does once `limit` bytes are in it."""

    def __init__(self, f, limit):
        self._f = f
        self._limit = limit
        self._done = 0

    def write(self, data):
        if self._done + len(data) > self._limit:
            raise OSError(28, "No space left on device")
        self._f.write(data)
        self._done += len(data)
        return len(data)

    def __getattr__(self, name):
        return getattr(self._f, name)


def ListedFS(base, list_form):
    """A file system whose LIST lines take the form named: "dos" (Windows IIS's default:
    "12-18-26  04:54AM  4000 old.bin") or "undated" (the Unix form without its date)."""
    if list_form == "unix":
        return base

    class Listed(base):
        def format_list(self, basedir, listing, ignore_err=True):
            for name in listing:
                path = os.path.join(basedir, name)
                try:
                    st = os.lstat(path)
                except OSError:
                    continue
                folder = os.path.isdir(path)
                if list_form == "dos":
                    when = time.strftime("%m-%d-%y  %I:%M%p", time.gmtime(st.st_mtime))
                    column = "       <DIR>         " if folder else "%20d" % st.st_size
                    line = "%s %s %s\r\n" % (when, column, name)
                else:
                    line = "%s   1 owner    group    %8d %s\r\n" % (
                        "drwxr-xr-x" if folder else "-rw-r--r--", st.st_size, name)
                yield line.encode("utf8", self.cmd_channel.unicode_errors)

    return Listed


def ShortFilesFS(keep_bytes, send_bytes, quota_bytes=-1, base=AbstractedFS):
    class ShortFiles(base):
        def open(self, filename, mode):
            f = base.open(self, filename, mode)
            if ("w" in mode or "a" in mode) and quota_bytes >= 0:
                return QuotaFile(f, quota_bytes)
            if "r" in mode and send_bytes >= 0:
                return CutFile(f, send_bytes)
            if ("w" in mode or "a" in mode) and keep_bytes >= 0:
                return CutFile(f, keep_bytes, drop=keep_bytes == 0)
            return f

    return ShortFiles


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--root", required=True)
    # pyftpdlib's permission letters; the default allows everything.
    parser.add_argument("--perm", default="elradfmwMT")
    parser.add_argument("--idle-timeout", type=int, default=300,
                        help="seconds before an idle control connection is closed")
    parser.add_argument("--data-mode", choices=("any", "passive", "active"), default="any",
                        help="the data connections the server accepts")
    parser.add_argument("--rate", type=int, default=0,
                        help="bytes per second each data connection sends and receives (0: no limit)")
    parser.add_argument("--refuse", default="",
                        help="commands answered with 502, separated by commas (SIZE,LIST,MLSD); "
                             "COMMAND=550 answers that one as an account's missing right does, and "
                             "COMMAND=<code> <words> with those words (\"SIZE=550 Forbidden.\")")
    parser.add_argument("--reply-delay", type=int, default=0,
                        help="milliseconds before each command is answered")
    parser.add_argument("--slow-commands", default="",
                        help="with --reply-delay, only these commands are answered late, separated by "
                             "commas (LIST); empty: every command")
    parser.add_argument("--quota-bytes", type=int, default=-1,
                        help="writes that would put more than N bytes into one file fail as on a full "
                             "disk (-1: no limit)")
    parser.add_argument("--full-reply", default="",
                        help="with --quota-bytes, the reply to a store that filled the disk, such as "
                             "\"452 Insufficient storage space.\" (empty: pyftpdlib's 426)")
    parser.add_argument("--list-form", choices=("unix", "dos", "undated"), default="unix",
                        help="the form of LIST's lines: Unix, DOS (as Windows IIS sends by default), or "
                             "the Unix form without its date")
    parser.add_argument("--mlsd-form", choices=("facts", "unreadable"), default="facts",
                        help="MLSD's lines: facts, or lines no client reads, one per entry")
    parser.add_argument("--keep-bytes", type=int, default=-1,
                        help="an upload is confirmed whole but only its first N bytes stay "
                             "(0: no file at all; -1: all)")
    parser.add_argument("--send-bytes", type=int, default=-1,
                        help="a download sends the first N bytes of the file and reports "
                             "success (-1: all)")
    parser.add_argument("--write-after-rename", default="",
                        help="text written over the new name of each file a rename gave a name to, "
                             "as a writer that takes no lock would store there right after it")
    parser.add_argument("--let-go-after-refused-mkd", action="store_true",
                        help="a folder whose MKD is refused because it is there is removed right "
                             "after the refusal, as a lock's holder letting go at that moment")
    parser.add_argument("--take-over-locks", action="store_true",
                        help="each lock of the client's store in a listed folder (a folder holding a "
                             "file \"mark\") gets another store's mark right after the listing, as a "
                             "store that took the lock over at that moment")
    parser.add_argument("--hold-after", default="",
                        help="a command line (\"LIST /a/b\", a trailing / left out) after which the next "
                             "command on the same connection that is not one of a transfer's setting up "
                             "(EPSV, PASV, TYPE ...) is held, once, until the file --hold-until names is "
                             "there; only while the file --hold-armed-by names is there (empty: always). "
                             "The command log gets \"HELD <command>\" when it is held")
    parser.add_argument("--hold-after-times", type=int, default=1,
                        help="the hold comes after this many of the --hold-after command lines")
    parser.add_argument("--hold-armed-by", default="")
    parser.add_argument("--hold-until", default="")
    parser.add_argument("--command-log", default="",
                        help="a file that gets each command the server receives, one a line, "
                             "as it arrives (a password is left out)")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm=args.perm)

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0  # answer a wrong password at once, not after 3 s
    Handler.timeout = args.idle_timeout
    Handler.banner = "test peer ready"
    if args.rate > 0:
        class SlowData(ThrottledDTPHandler):
            read_limit = args.rate
            write_limit = args.rate
            # Sent in pieces of a second's worth at most, so that a slow rate trickles
            # rather than sending a burst and falling silent.
            ac_out_buffer_size = max(1, min(65536, args.rate))

        Handler.dtp_handler = SlowData
    Handler.abstracted_fs = ListedFS(AbstractedFS, args.list_form)
    if args.keep_bytes >= 0 or args.send_bytes >= 0 or args.quota_bytes >= 0:
        Handler.abstracted_fs = ShortFilesFS(args.keep_bytes, args.send_bytes, args.quota_bytes,
                                             Handler.abstracted_fs)
        Handler.use_sendfile = False  # the bytes go through the file object
    if args.full_reply:
        base_dtp = Handler.dtp_handler

        class FullDisk(base_dtp):
            def handle_error(self):
                try:
                    raise
                except OSError as err:
                    # pyftpdlib wraps the file's own error in one of its own.
                    cause = err.args[0] if err.args and isinstance(err.args[0], OSError) else err
                    if cause.errno != errno.ENOSPC:
                        return base_dtp.handle_error(self)
                    self._resp = (args.full_reply, logging.getLogger(__name__).warning)
                    self.close()
                except Exception:
                    return base_dtp.handle_error(self)

        Handler.dtp_handler = FullDisk
    if args.mlsd_form == "unreadable":
        def unreadable_mlsd(self, path):
            if not self.fs.isdir(path):
                self.respond("501 No such directory.")
                return
            lines = ["entry %d of a form no client reads\r\n" % i for i, _ in enumerate(os.listdir(path))]
            self.push_dtp_data("".join(lines).encode("ascii"), cmd="MLSD")
            return path

        Handler.ftp_MLSD = unreadable_mlsd
    for entry in filter(None, (c.strip() for c in args.refuse.split(","))):
        command, _, code = entry.partition("=")
        command = command.upper()

        def refuse_command(self, *ignored, command=command, code=code):
            if code == "550":
                self.respond("550 Not enough privileges.")
            elif code:
                self.respond(code)
            else:
                self.respond("502 Command %s not implemented." % command)

        setattr(Handler, "ftp_" + command, refuse_command)
    if args.write_after_rename:
        def renamed(self, path, clobber=args.write_after_rename):
            # The handler is given the path in the file system already.
            target = path
            FTPHandler.ftp_RNTO(self, path)
            if os.path.isfile(target):
                with open(target, "w", encoding="utf-8") as f:
                    f.write(clobber)

        Handler.ftp_RNTO = renamed
    if args.let_go_after_refused_mkd:
        def made(self, path):
            # The handler is given the path in the file system already.
            there = os.path.isdir(path)
            FTPHandler.ftp_MKD(self, path)
            if there:
                os.rmdir(path)

        Handler.ftp_MKD = made
    if args.take_over_locks:
        def listed(self, path, original=FTPHandler.ftp_LIST):
            # The handler is given the path in the file system already.
            result = original(self, path)
            folder = path if os.path.isdir(path) else os.path.dirname(path)
            for name in os.listdir(folder):
                mark = os.path.join(folder, name, "mark")
                if os.path.isfile(mark):
                    with open(mark, "w", encoding="ascii") as f:
                        f.write("ffffffffffffffff 600000 1\n")
            return result

        Handler.ftp_LIST = listed
    if args.command_log:
        log = open(args.command_log, "a", encoding="utf-8", errors="replace")

        def logged(self, line, cmd, arg):
            log.write(("PASS" if cmd == "PASS" else line) + "\n")
            log.flush()
            FTPHandler.pre_process_command(self, line, cmd, arg)

        Handler.pre_process_command = logged
    if args.hold_after:
        held_once = {"done": False, "seen": 0}
        before = Handler.pre_process_command
        answer_now = Handler.process_command

        def look(self, line, cmd, arg):
            if getattr(self, "_hold_armed", False) and cmd not in DATA_SETUP:
                self._hold_armed = False
                self._hold_this = True
            elif (not held_once["done"] and line.rstrip("/") == args.hold_after.rstrip("/") and
                  (not args.hold_armed_by or os.path.exists(args.hold_armed_by))):
                held_once["seen"] += 1
                if held_once["seen"] >= args.hold_after_times:
                    held_once["done"] = True
                    self._hold_armed = True
            before(self, line, cmd, arg)

        def hold(self, cmd, *rest, **named):
            if not getattr(self, "_hold_this", False):
                return answer_now(self, cmd, *rest, **named)
            self._hold_this = False
            if args.command_log:
                log.write("HELD " + cmd + "\n")
                log.flush()

            def wait():
                if self._closed:
                    return
                if os.path.exists(args.hold_until):
                    answer_now(self, cmd, *rest, **named)
                else:
                    self.ioloop.call_later(0.1, wait, _errback=self.handle_error)

            wait()

        Handler.pre_process_command = look
        Handler.process_command = hold
    if args.reply_delay > 0:
        slow = set(filter(None, (c.strip().upper() for c in args.slow_commands.split(","))))

        def late(self, cmd, *rest, **named):
            if slow and cmd.upper() not in slow:
                return FTPHandler.process_command(self, cmd, *rest, **named)

            def answer():
                if not self._closed:
                    FTPHandler.process_command(self, cmd, *rest, **named)

            self.ioloop.call_later(args.reply_delay / 1000.0, answer, _errback=self.handle_error)

        Handler.process_command = late
    if args.data_mode != "any":
        refused = ("PORT", "EPRT") if args.data_mode == "passive" else ("PASV", "EPSV")

        def refuse(self, line):
            self.respond("502 Only %s data connections are allowed." % args.data_mode)

        for command in refused:
            setattr(Handler, "ftp_" + command, refuse)

    server = FTPServer((args.host, args.port), Handler)
    port = server.socket.getsockname()[1]

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    try:
        # A stop that comes while the port is still being announced ends quietly too.
        print("PORT %d" % port, flush=True)
        # A short poll time keeps the idle time-out on time.
        server.serve_forever(timeout=0.2, handle_exit=False)
    except KeyboardInterrupt:
        pass
    finally:
        server.close_all()


if __name__ == "__main__":
    main()
