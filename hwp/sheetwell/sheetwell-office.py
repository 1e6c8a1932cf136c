#!/usr/bin/python3
# The LibreOffice side of Sheetwell's document control. Started by the library with
#   sheetwell-office.py SOFFICE PROFILE_URL PIPE_NAME HEADLESS
# it starts LibreOffice listening on a private pipe, connects to it over UNO and then
# answers one line per command read from stdin (fields separated by tabs):
#   open PATH | save | close | show 0|1 | move X Y W H | toolbar RESOURCE | quit
# Every answer is "1" or "0". The first line written is "ready PID" (LibreOffice's
# process, the leader of its own process group) or "fail".
import os
import signal
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class Office:
    def __init__(self, soffice, profile, pipe, headless):
        self.headless = headless
        self.document = None
        args = [soffice, "-env:UserInstallation=" + profile, "--norestore", "--nologo", "--nolockcheck",
                "--nodefault", "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe]
        if headless:
            args.append("--headless")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + 60
        context = None
        while context is None:
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            except Exception:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.kill()
                    raise
                time.sleep(0.1)
        self.desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)

    def window(self):
        if self.document is None:
            return None
        return self.document.getCurrentController().getFrame().getContainerWindow()

    def open(self, path):
        self.close()
        url = uno.systemPathToFileUrl(os.path.abspath(path))
        document = self.desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", self.headless),))
        if document is None:
            return False
        self.document = document
        return True

    def save(self):
        if self.document is None:
            return False
        self.document.store()
        return True

    def close(self):
        if self.document is not None:
            document, self.document = self.document, None
            document.close(True)
        return True

    def show(self, visible):
        window = self.window()
        if window is not None:
            window.setVisible(visible == "1")
        return True

    def move(self, x, y, w, h):
        window = self.window()
        if window is not None:
            window.setPosSize(int(x), int(y), int(w), int(h), 15)
        return True

    def toolbar(self, resource):
        if self.document is None:
            return False
        layout = self.document.getCurrentController().getFrame().LayoutManager
        if layout.getElement(resource) is None:
            layout.createElement(resource)
        return bool(layout.showElement(resource))

    def quit(self):
        try:
            self.close()
            self.desktop.terminate()
        except Exception:
            pass
        # Wait for LibreOffice to end without reaping it: while it is unreaped its
        # number stays its own, so killing its group afterwards hits nothing else.
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                if os.waitid(os.P_PID, self.process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None:
                    break
            except ChildProcessError:
                break
            time.sleep(0.05)
        self.kill()

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except OSError:
            pass
        self.process.wait()


def main():
    if len(sys.argv) != 5:
        print("fail", flush=True)
        return 2
    try:
        office = Office(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1")
    except Exception:
        print("fail", flush=True)
        return 1
    print("ready %d" % office.process.pid, flush=True)
    commands = {"open": office.open, "save": office.save, "close": office.close, "show": office.show,
                "move": office.move, "toolbar": office.toolbar}
    for line in sys.stdin:
        fields = line.rstrip("\n").split("\t")
        if fields[0] == "quit":
            break
        try:
            ok = commands[fields[0]](*fields[1:])
        except Exception:
            ok = False
        print("1" if ok else "0", flush=True)
    office.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main())
