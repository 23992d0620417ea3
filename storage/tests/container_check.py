#!/usr/bin/python3
"""Independent checker of the single-file container, written from its format.

  container_check.py <container> [password] [--limit N]

Walks the part chain, the container header and its checksum, the password
header (RIPEMD-256, the Rijndael key expansion with its own rule for 32-byte
keys, the chaining mode, CRC-16), the free-space maps, the directory and
every file's page map, and accounts for every page: page 0, a free-space map
page, a directory page, a page of one live file, or free. Prints

  file <path> <size> <CRC-32 (zlib) of the first N plain bytes, N = min(size, limit)>
  leak <page>            used in the maps, owned by nothing
  crosslink <page>       owned twice
  usedfree <page>        owned, but free in the maps
  error <text>           a broken structure
  summary clean|dirty

"clean" means no error, cross-link or owned free page; leaks are listed but
allowed. Exits 0 when the container could be walked.
"""
import struct
import sys
import zlib

# ---------------------------------------------------------------- RIPEMD-256

_R1 = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
       7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
       3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
       1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2]
_R2 = [5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
       6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
       15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
       8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14]
_S1 = [11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
       7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
       11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
       11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12]
_S2 = [8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
       9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
       9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
       15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8]
_K1 = [0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC]
_K2 = [0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000]
M32 = 0xFFFFFFFF


def _rol(x, n):
    return ((x << n) | (x >> (32 - n))) & M32


def _f(j, x, y, z):
    if j == 0:
        return x ^ y ^ z
    if j == 1:
        return (x & y) | (~x & z)
    if j == 2:
        return (x | (~y & M32)) ^ z
    return (x & z) | (y & ~z)


def ripemd256(data):
    h = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
         0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567]
    msg = data + b"\x80" + b"\0" * ((55 - len(data)) % 64) + struct.pack("<Q", 8 * len(data))
    for off in range(0, len(msg), 64):
        x = struct.unpack("<16I", msg[off:off + 64])
        a, b, c, d = h[0:4]
        a2, b2, c2, d2 = h[4:8]
        for rnd in range(4):
            for i in range(16):
                j = 16 * rnd + i
                t = _rol((a + _f(rnd, b, c, d) + x[_R1[j]] + _K1[rnd]) & M32, _S1[j])
                a, d, c, b = d, c, b, t
                t = _rol((a2 + _f(3 - rnd, b2, c2, d2) + x[_R2[j]] + _K2[rnd]) & M32, _S2[j])
                a2, d2, c2, b2 = d2, c2, b2, t
            if rnd == 0:
                a, a2 = a2, a
            elif rnd == 1:
                b, b2 = b2, b
            elif rnd == 2:
                c, c2 = c2, c
            else:
                d, d2 = d2, d
        for i, v in enumerate((a, b, c, d, a2, b2, c2, d2)):
            h[i] = (h[i] + v) & M32
    return struct.pack("<8I", *h)

# ------------------------------------------------------------------ Rijndael


def _xt(a):
    a <<= 1
    return a ^ 0x11B if a & 0x100 else a


def _mul(a, b):
    p = 0
    while b:
        if b & 1:
            p ^= a
        a = _xt(a)
        b >>= 1
    return p


_EXP = [1] * 255
for _i in range(1, 255):
    _EXP[_i] = _mul(_EXP[_i - 1], 3)
_LOG = {v: i for i, v in enumerate(_EXP)}
SBOX = []
for _x in range(256):
    _inv = _EXP[(255 - _LOG[_x]) % 255] if _x else 0
    _s = _inv
    for _k in range(1, 5):
        _s ^= ((_inv << _k) | (_inv >> (8 - _k))) & 0xFF
    SBOX.append(_s ^ 0x63)
INV = [0] * 256
for _i, _v in enumerate(SBOX):
    INV[_v] = _i
M2 = [_mul(v, 2) for v in range(256)]
M3 = [_mul(v, 3) for v in range(256)]
M9 = [_mul(v, 9) for v in range(256)]
M11 = [_mul(v, 11) for v in range(256)]
M13 = [_mul(v, 13) for v in range(256)]
M14 = [_mul(v, 14) for v in range(256)]
RCON = [0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36]


def key_schedule(key):
    """Round keys as 16-byte lists; the system's expansion (32-byte keys
    take an extra pass over T4..T7)."""
    size = min(len(key), 32)
    rounds = 10 if size <= 16 else 12 if size <= 24 else 14
    nk = rounds - 6
    material = bytes(key[:size]) + b"\0" * (32 - size)
    t = [list(material[4 * i:4 * i + 4]) for i in range(8)]
    words = [list(w) for w in t[:nk]]
    need = 4 * (rounds + 1)
    rc = 0
    while len(words) < need:
        last = t[nk - 1]
        sub = [SBOX[last[1]], SBOX[last[2]], SBOX[last[3]], SBOX[last[0]]]
        t[0] = [t[0][i] ^ sub[i] for i in range(4)]
        t[0][0] ^= RCON[rc]
        rc += 1
        for j in range(1, 8 if nk == 8 else nk):
            t[j] = [t[j][i] ^ t[j - 1][i] for i in range(4)]
        if nk == 8:
            t[4] = [t[4][i] ^ SBOX[t[3][i]] for i in range(4)]
            for j in range(5, 8):
                t[j] = [t[j][i] ^ t[j - 1][i] for i in range(4)]
        for j in range(nk):
            if len(words) < need:
                words.append(list(t[j]))
    return [sum(words[4 * r:4 * r + 4], []) for r in range(rounds + 1)]


def encrypt_block(rk, block):
    s = [b ^ k for b, k in zip(block, rk[0])]
    n = len(rk) - 1
    for r in range(1, n + 1):
        s = [SBOX[v] for v in s]
        s = [s[(i + 4 * (i % 4)) % 16] for i in range(16)]  # ShiftRows
        if r != n:
            out = []
            for c in range(4):
                a0, a1, a2, a3 = s[4 * c:4 * c + 4]
                out += [M2[a0] ^ M3[a1] ^ a2 ^ a3, a0 ^ M2[a1] ^ M3[a2] ^ a3,
                        a0 ^ a1 ^ M2[a2] ^ M3[a3], M3[a0] ^ a1 ^ a2 ^ M2[a3]]
            s = out
        s = [v ^ k for v, k in zip(s, rk[r])]
    return s


def decrypt_block(rk, block):
    n = len(rk) - 1
    s = [b ^ k for b, k in zip(block, rk[n])]
    for r in range(n - 1, -1, -1):
        s = [s[(i - 4 * (i % 4)) % 16] for i in range(16)]  # InvShiftRows
        s = [INV[v] for v in s]
        s = [v ^ k for v, k in zip(s, rk[r])]
        if r != 0:
            out = []
            for c in range(4):
                a0, a1, a2, a3 = s[4 * c:4 * c + 4]
                out += [M14[a0] ^ M11[a1] ^ M13[a2] ^ M9[a3], M9[a0] ^ M14[a1] ^ M11[a2] ^ M13[a3],
                        M13[a0] ^ M9[a1] ^ M14[a2] ^ M11[a3], M11[a0] ^ M13[a1] ^ M9[a2] ^ M14[a3]]
            s = out
    return s


class PageCipher:
    """A password string keys a cipher: RIPEMD-256 of its bytes, the key
    expansion, start vector E(16 x FF); every buffer starts from it."""

    def __init__(self, password):
        self.rk = key_schedule(ripemd256(password))
        self.iv = encrypt_block(self.rk, [0xFF] * 16)

    def decode(self, data):
        f = list(self.iv)
        out = bytearray()
        whole = len(data) // 16 * 16
        for i in range(0, whole, 16):
            c = list(data[i:i + 16])
            p = decrypt_block(self.rk, c)
            out += bytes(a ^ b for a, b in zip(p, f))
            f = [a ^ b for a, b in zip(f, c)]
        if whole < len(data):
            t = encrypt_block(self.rk, f)
            out += bytes(a ^ b for a, b in zip(data[whole:], t))
        return bytes(out)


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def self_check():
    assert ripemd256(b"").hex() == "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"
    assert ripemd256(b"abc").hex() == "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"
    # FIPS-197 C.1: 16-byte keys follow the standard expansion.
    rk = key_schedule(bytes(range(16)))
    plain = list(bytes.fromhex("00112233445566778899aabbccddeeff"))
    cipher = encrypt_block(rk, plain)
    assert bytes(cipher).hex() == "69c4e0d86a7b0430d8cdb78070b4c55a"
    assert decrypt_block(rk, cipher) == plain
    assert crc16(b"123456789") == 0xBB3D

# ----------------------------------------------------------------- container


class Report:
    def __init__(self):
        self.lines = []
        self.dirty = False

    def add(self, kind, text):
        self.lines.append(f"{kind} {text}")
        if kind in ("error", "crosslink", "usedfree"):
            self.dirty = True


def xor_words(data):
    """XOR of the little-endian 32-bit words: halves folded onto each other
    as integers."""
    n = len(data) // 4
    x = int.from_bytes(data[:4 * n], "little")
    while n > 1:
        half = n // 2
        x = (x >> (32 * half)) ^ (x & ((1 << (32 * half)) - 1))
        n -= half
    return x


def read_parts(path, report):
    """The logical stream of the part chain."""
    with open(path, "rb") as f:
        first = f.read()
    base = -1
    at = first.find(b"SOLO")
    while at >= 0:
        if first[at:at + 8] == b"SOLOPART" and first[at + 280:at + 288] == b"SOLOCNTR":
            base = at
            break
        at = first.find(b"SOLO", at + 1)
    if base < 0:
        raise ValueError("no container signature")
    part_size = struct.unpack_from("<q", first, base + 8)[0]
    folder = path.rsplit("/", 1)[0] + "/" if "/" in path else ""
    own = path.rsplit("/", 1)[-1]
    stream = bytearray(first[base + 280:])
    header = first[base:base + 280]
    parts = [len(first)]
    while True:
        name = header[16:277].split(b"\0", 1)
        if len(name) < 2:
            raise ValueError("unterminated next part name")
        nxt = name[0].decode("latin-1")
        if not nxt:
            break
        if not (nxt.startswith(own) and nxt[len(own):].isdigit()):
            raise ValueError(f"foreign next part name {nxt!r}")
        with open(folder + nxt, "rb") as f:
            data = f.read()
        if data[:8] != b"SOLOPART":
            raise ValueError(f"part {nxt} without signature")
        header = data[:280]
        stream += data[280:]
        parts.append(len(data))
    for size in parts[:-1]:
        if size != part_size:
            report.add("error", f"part of {size} bytes is not full ({part_size})")
    return bytes(stream)


class Container:
    def __init__(self, stream, password, report):
        self.s = stream
        self.r = report
        h = stream[:256]
        if h[:8] != b"SOLOCNTR" or struct.unpack_from("<I", h, 8)[0] != xor_words(h[12:256]):
            raise ValueError("container header checksum")
        (self.page_size, self.extent, self.first_extent, self.gam_count, self.pfs_count,
         self.dir_pages, self.first_dir, self.items, self.total) = struct.unpack_from("<9i", h, 16)
        self.encrypted = h[224] == 1
        self.d = self.page_size - 32
        if self.first_extent != 1 or not 600 <= self.page_size <= 65536:
            raise ValueError("geometry")
        if len(stream) < self.total * self.page_size:
            report.add("error", "stream shorter than the page count")
        self.key = None
        if self.encrypted:
            self.key = self.open_password(h[52:224], password)

    def open_password(self, ph, password):
        plain = PageCipher(password.encode("latin-1")).decode(ph[0:32])
        if crc16(plain) != struct.unpack_from("<I", ph, 64)[0]:
            raise ValueError("wrong password")
        return PageCipher(plain + b"\0")

    def page(self, no, size=None, decrypt=True, key=None):
        size = self.d if size is None else size
        off = no * self.page_size
        raw = self.s[off:off + 32 + size]
        nxt, checksum, ptype, enc, ctype = struct.unpack_from("<iIBBB", raw, 0)
        data = raw[32:32 + size]
        expect = xor_words(data) if ctype == 0 else crc16(data) if ctype == 1 else checksum
        if expect != checksum:
            raise ValueError(f"checksum of page {no}")
        if enc == 1 and decrypt:
            data = (key or self.key).decode(data)
        return nxt, ptype, data

    def bit(self, bits, n):
        return (bits[n >> 3] >> (n & 7)) & 1

    def load_maps(self):
        e, d = self.extent, self.d
        bp = (8 * d - (8 * d) % e) // 8
        self.p = bp * 8 // e
        bg = (8 * d - (8 * d) % self.p) // 8
        self.g = bg * 8
        self.extents = (self.total - 1) // e
        if self.pfs_count != -(-self.extents // self.p) or self.gam_count != -(-self.extents // self.g):
            self.r.add("error", "map page counts")
        self.map_pages = set()
        self.pfs = bytearray()
        for i in range(self.pfs_count):
            no = 1 + i * self.p * e
            self.map_pages.add(no)
            self.pfs += self.page(no, bp)[2]
        self.gam = bytearray()
        self.sgam = bytearray()
        for j in range(self.gam_count):
            no = 2 + j * self.g * e
            self.map_pages.update((no, no + 1))
            self.gam += self.page(no, bg)[2]
            self.sgam += self.page(no + 1, bg)[2]
        for x in range(self.extents):
            gam, sgam = self.bit(self.gam, x), self.bit(self.sgam, x)
            free = sum(self.bit(self.pfs, x * e + i) for i in range(e))
            spill = e == 2 and x % self.g == 1 and free == e - 1
            if gam and sgam:
                self.r.add("error", f"extent {x} both wholly free and partly used")
            if gam and free != e and not spill:
                self.r.add("error", f"extent {x} marked wholly free with {free} free pages")

    def free(self, no):
        return self.bit(self.pfs, no - 1) == 1

    def load_directory(self):
        ipp = self.d // 512
        data = b""
        self.dir_page_list = []
        no = self.first_dir
        for _ in range(self.dir_pages):
            if not 1 <= no < self.total or no in self.dir_page_list:
                raise ValueError("directory chain")
            nxt, ptype, chunk = self.page(no, ipp * 512)
            self.dir_page_list.append(no)
            data += chunk
            no = nxt
        if self.items > self.dir_pages * ipp:
            raise ValueError("item count beyond the directory pages")
        self.entries = []
        for i in range(self.items):
            e = data[512 * i:512 * i + 512]
            first_map, size = struct.unpack_from("<iq", e, 0)
            attr, parent = struct.unpack_from("<ii", e, 36)
            name = e[224:484].split(b"\0", 1)[0].decode("latin-1")
            self.entries.append(dict(first_map=first_map, size=size, parent=parent, name=name,
                                     is_dir=e[220] == 1, deleted=e[221] == 1, has_pw=e[222] == 1))

    def path_of(self, i):
        names = []
        seen = set()
        while i >= 0:
            if i in seen or i >= len(self.entries):
                raise ValueError("parent cycle")
            seen.add(i)
            names.append(self.entries[i]["name"])
            i = self.entries[i]["parent"]
        return "/" + "/".join(reversed(names))

    def file_pages(self, e):
        if e["first_map"] == -1:
            return [], []
        n = -(-e["size"] // self.d)
        per = self.d // 4
        maps, data = [], []
        no = e["first_map"]
        if n == 0:
            return [no], []
        while len(data) < n:
            if no == -1 or no in maps:
                raise ValueError("map chain")
            nxt, ptype, chunk = self.page(no)
            maps.append(no)
            data += list(struct.unpack_from(f"<{min(per, n - len(data))}i", chunk, 0))
            no = nxt
        return maps, data

    def check(self, limit):
        self.load_maps()
        self.load_directory()
        owner = {0: "header"}

        def claim(no, who):
            if not 1 <= no < self.total:
                self.r.add("error", f"{who} names page {no} outside the container")
                return
            if no in owner:
                self.r.add("crosslink", f"{no} {owner[no]} {who}")
            owner[no] = who
            if self.free(no):
                self.r.add("usedfree", f"{no} {who}")

        for no in self.map_pages:
            claim(no, "freespace")
        for no in self.dir_page_list:
            claim(no, "directory")
        for i, e in enumerate(self.entries):
            if e["deleted"]:
                continue
            path = self.path_of(i)
            maps, data = self.file_pages(e)
            for no in maps:
                claim(no, f"map:{path}")
            for no in data:
                claim(no, f"data:{path}")
            if e["is_dir"]:
                continue
            want = min(e["size"], limit)
            crc, got = 0, 0
            for no in data:
                if got >= want or e["has_pw"]:
                    break
                chunk = self.page(no)[2][:want - got]
                crc = zlib.crc32(chunk, crc)
                got += len(chunk)
            digest = "%08x" % crc if not e["has_pw"] else "-"
            self.r.add("file", f"{path} {e['size']} {digest}")
        for no in range(1, self.total):
            if no not in owner and not self.free(no):
                self.r.add("leak", str(no))


def main(argv):
    self_check()
    args = [a for a in argv[1:]]
    limit = 1 << 62
    if "--limit" in args:
        k = args.index("--limit")
        limit = int(args[k + 1])
        del args[k:k + 2]
    path = args[0]
    password = args[1] if len(args) > 1 else ""
    report = Report()
    try:
        Container(read_parts(path, report), password, report).check(limit)
    except (ValueError, struct.error, IndexError, OSError) as exc:
        report.add("error", str(exc))
    for line in report.lines:
        print(line)
    print("summary", "dirty" if report.dirty else "clean")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
