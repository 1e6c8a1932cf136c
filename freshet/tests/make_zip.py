#!/usr/bin/python3
"""Writes a zip archive for the updater's tests from a JSON description (argv[1]):
{"out": path, "entries": [{"name": text, "data": text | "file": path, "mode": int,
 "link": target, "dir": true, "stored": true, "date": [y, m, d, h, mi, s]}],
 "cut": n (drop the last n bytes), "corrupt": name (flip one byte of that entry's data)}
A "mode" sets the Unix permission bits; "link" makes a symbolic-link entry.
"""
import json
import sys
import zipfile


def main():
    plan = json.loads(sys.argv[1])
    out = plan["out"]
    with zipfile.ZipFile(out, "w") as z:
        for e in plan["entries"]:
            info = zipfile.ZipInfo(e["name"], tuple(e.get("date", (2024, 5, 17, 10, 30, 0))))
            info.create_system = 3
            info.compress_type = zipfile.ZIP_STORED if e.get("stored") else zipfile.ZIP_DEFLATED
            if e.get("dir"):
                info.external_attr = (0o40755 << 16) | 0x10
                z.writestr(info, b"")
                continue
            if "link" in e:
                info.external_attr = 0o120777 << 16
                z.writestr(info, e["link"].encode())
                continue
            info.external_attr = (0o100000 | e.get("mode", 0o644)) << 16
            if "file" in e:
                with open(e["file"], "rb") as f:
                    data = f.read()
            else:
                data = e.get("data", "").encode()
            z.writestr(info, data)
    if "corrupt" in plan:
        with zipfile.ZipFile(out) as z:
            info = z.getinfo(plan["corrupt"])
        with open(out, "r+b") as f:
            f.seek(info.header_offset + 26)
            name_len = int.from_bytes(f.read(2), "little")
            extra_len = int.from_bytes(f.read(2), "little")
            at = info.header_offset + 30 + name_len + extra_len + info.compress_size // 2
            f.seek(at)
            b = f.read(1)
            f.seek(at)
            f.write(bytes([b[0] ^ 0xFF]))
    if plan.get("cut"):
        with open(out, "r+b") as f:
            f.seek(0, 2)
            f.truncate(f.tell() - plan["cut"])


if __name__ == "__main__":
    main()
