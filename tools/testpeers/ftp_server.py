#!/usr/bin/python3
"""A small FTP server for tests: one user with a password and a root folder, bound
to 127.0.0.1. With --port 0 (the default) the system picks a free port. Once the
server listens, the port is printed on standard output as "PORT <n>". SIGTERM or
SIGINT stops it.

Run it with Debian's /usr/bin/python3, which sees the python3-pyftpdlib package.
"""
import argparse
import logging
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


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

        Handler.dtp_handler = SlowData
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
