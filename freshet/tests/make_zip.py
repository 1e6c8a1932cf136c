#!/usr/bin/python3
"""Writes a zip archive for the updater's tests from a JSON description (argv[1]):
{"out": path, "entries": [{"name": text, "data": text | "file": path | "zeros": n,
 "mode": int, "link": target, "dir": true, "stored": true, "date": [y, m, d, h, mi, s]}],
 "cut": n (drop the last n bytes), "corrupt": name (flip one byte of that entry's data),
 "declare": {name: n} (the directory says the entry unpacks to n bytes)}
A "mode" sets the Unix permission bits; "link" makes a symbolic-link entry. An entry of
"zeros" holds n zero bytes in zip64 form (sizes in the zip64 extra field); an archive
with one is written by hand, quickly even for entries of several GiB: its deflate
stream repeats one fully flushed block, and the checksums of the blocks are combined.
"""
import ctypes
import json
import struct
import sys
import warnings
import zipfile
import zlib

# Tests write archives that hold one name twice on purpose.
warnings.filterwarnings("ignore", "Duplicate name")

CHUNK = 1 << 22


def zeros_stream(size):
    """The raw deflate stream and CRC-32 of `size` zero bytes."""
    libz = ctypes.CDLL("libz.so.1")
    libz.crc32_combine64.restype = ctypes.c_ulong
    libz.crc32_combine64.argtypes = (ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int64)
    count, rest = divmod(size, CHUNK)
    packer = zlib.compressobj(1, zlib.DEFLATED, -15)
    block = packer.compress(b"\0" * CHUNK) + packer.flush(zlib.Z_FULL_FLUSH) if count else b""
    tail = packer.compress(b"\0" * rest) + packer.flush(zlib.Z_FINISH)
    chunk_crc = zlib.crc32(b"\0" * CHUNK)
    crc = 0
    for _ in range(count):
        crc = libz.crc32_combine64(crc, chunk_crc, CHUNK)
    crc = libz.crc32_combine64(crc, zlib.crc32(b"\0" * rest), rest) if rest else crc
    return block, count, tail, crc & 0xFFFFFFFF


def write_by_hand(plan):
    """Regular entries deflated, "zeros" entries in zip64 form; no other options."""
    central = bytearray()
    with open(plan["out"], "wb") as out:
        for e in plan["entries"]:
            name = e["name"].encode()
            offset = out.tell()
            if "zeros" in e:
                block, count, tail, crc = zeros_stream(e["zeros"])
                packed = len(block) * count + len(tail)
                size = e["zeros"]
                sizes = (0xFFFFFFFF, 0xFFFFFFFF)
                local_extra = struct.pack("<HHQQ", 1, 16, size, packed)
                central_extra = local_extra
                version = 45
            else:
                data = e.get("data", "").encode()
                packer = zlib.compressobj(9, zlib.DEFLATED, -15)
                block, count, tail = b"", 0, packer.compress(data) + packer.flush()
                crc, size, packed = zlib.crc32(data), len(data), len(tail)
                sizes = (packed, size)
                local_extra = central_extra = b""
                version = 20
            out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, version, 0, 8, 0, 0x58B1, crc, sizes[0], sizes[1],
                                  len(name), len(local_extra)) + name + local_extra)
            for _ in range(count):
                out.write(block)
            out.write(tail)
            central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0300 | version, version, 0, 8, 0, 0x58B1,
                                   crc, sizes[0], sizes[1], len(name), len(central_extra), 0, 0, 0,
                                   0o100644 << 16, offset) + name + central_extra
        start = out.tell()
        out.write(central)
        count = len(plan["entries"])
        out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), start, 0))


def declare(out, sizes):
    """Writes other unpacked sizes into the local and central headers of the named entries."""
    with zipfile.ZipFile(out) as z:
        infos = {i.filename: i for i in z.infolist()}
        directory = z.start_dir
    with open(out, "r+b") as f:
        for name, size in sizes.items():
            f.seek(infos[name].header_offset + 22)
            f.write(struct.pack("<I", size))
        f.seek(directory)
        central = f.read()
        at = 0
        while central[at:at + 4] == b"PK\x01\x02":
            name_len, extra_len, comment_len = struct.unpack_from("<HHH", central, at + 28)
            name = central[at + 46:at + 46 + name_len].decode()
            if name in sizes:
                f.seek(directory + at + 24)
                f.write(struct.pack("<I", sizes[name]))
            at += 46 + name_len + extra_len + comment_len


def main():
    plan = json.loads(sys.argv[1])
    out = plan["out"]
    if any("zeros" in e for e in plan["entries"]):
        write_by_hand(plan)
        return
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
    if "declare" in plan:
        declare(out, plan["declare"])
    if plan.get("cut"):
        with open(out, "r+b") as f:
            f.seek(0, 2)
            f.truncate(f.tell() - plan["cut"])


if __name__ == "__main__":
    main()
