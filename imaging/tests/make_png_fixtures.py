# Writes PNG files of every colour type and bit depth (plain and Adam7
# interlaced), each with the RGB picture a reader must produce from it, as
# <name>.png and <name>.ppm in the folder given. 16-bit samples are reduced
# by dropping the low byte. Alpha is composed onto black on the stored
# values: without a gAMA chunk the file gamma 0.5 and the screen gamma 2.0
# cancel, so a sample s of alpha a becomes s * a.
import struct
import sys
import zlib

W, H = 13, 7
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
PALETTE = [(i * 37 % 256, (255 - i * 11) % 256, i * 5 % 256) for i in range(256)]


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def channels(ctype):
    return {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]


def sample(x, y, c, depth, ctype):
    top = (1 << depth) - 1
    if ctype == 3:
        return (x * 3 + y * 5) % (top + 1)
    if c == channels(ctype) - 1 and ctype in (4, 6):
        return (x * 41 + y * 97) * (top // 255 if depth == 16 else 1) % (top + 1)  # alpha
    return ((x * 19 + y * 31 + c * 71) * (257 if depth == 16 else 1) + x * y) % (top + 1)


def pack_row(pixels, depth):
    if depth == 16:
        return b''.join(struct.pack('>H', s) for px in pixels for s in px)
    if depth == 8:
        return bytes(s for px in pixels for s in px)
    bits, out = 0, bytearray()
    count = 0
    for px in pixels:
        for s in px:
            bits = (bits << depth) | s
            count += depth
            if count == 8:
                out.append(bits)
                bits, count = 0, 0
    if count:
        out.append(bits << (8 - count))
    return bytes(out)


def image_data(depth, ctype, interlaced):
    px = lambda x, y: tuple(sample(x, y, c, depth, ctype) for c in range(channels(ctype)))
    raw = b''
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        xs, ys = range(x0, W, dx), range(y0, H, dy)
        if not xs or not ys:
            continue
        for y in ys:
            raw += b'\0' + pack_row([px(x, y) for x in xs], depth)
    return raw


def expected(depth, ctype):
    out = bytearray()
    for y in range(H):
        for x in range(W):
            s = [sample(x, y, c, depth, ctype) for c in range(channels(ctype))]
            if ctype == 3:
                out += bytes(PALETTE[s[0]])
                continue
            top = (1 << depth) - 1
            if ctype in (4, 6):
                a = s[-1]
                s = [int(round(v * a / top)) for v in s[:-1]]
            if depth == 16:
                s = [v >> 8 for v in s]
            elif ctype not in (4, 6):
                s = [v * 255 // ((1 << depth) - 1) for v in s]
            out += bytes(s * 3 if len(s) == 1 else s)
    return b'P6\n%d %d\n255\n' % (W, H) + bytes(out)


def write(folder, name, depth, ctype, interlaced, extra=b''):
    head = struct.pack('>IIBBBBB', W, H, depth, ctype, 0, 0, 1 if interlaced else 0)
    body = chunk(b'IHDR', head)
    if ctype == 3:
        body += chunk(b'PLTE', bytes(v for e in PALETTE[:1 << depth] for v in e))
    body += extra
    body += chunk(b'IDAT', zlib.compress(image_data(depth, ctype, interlaced)))
    body += chunk(b'IEND', b'')
    open('%s/%s.png' % (folder, name), 'wb').write(b'\x89PNG\r\n\x1a\n' + body)
    open('%s/%s.ppm' % (folder, name), 'wb').write(expected(depth, ctype))


folder = sys.argv[1]
for depth, ctype in [(1, 0), (2, 0), (4, 0), (8, 0), (16, 0), (8, 2), (16, 2), (1, 3), (2, 3),
                     (4, 3), (8, 3), (8, 4), (16, 4), (8, 6), (16, 6)]:
    for interlaced in (False, True):
        write(folder, 'c%d_d%d%s' % (ctype, depth, '_i' if interlaced else ''), depth, ctype, interlaced)
# Resolution: 11811 pixels per metre is 300 dpi.
write(folder, 'phys300', 8, 0, False, chunk(b'pHYs', struct.pack('>IIB', 11811, 11811, 1)))
# An ancillary chunk with a broken checksum: libpng warns and goes on.
bad = chunk(b'tEXt', b'Comment\0hello')
write(folder, 'badcrc', 8, 2, False, bad[:-4] + b'\0\0\0\0')
# Low-depth gray with a background and a transparent gray: must fit its rows.
write(folder, 'gray2_bkgd_trns', 2, 0, False,
      chunk(b'tRNS', struct.pack('>H', 1)) + chunk(b'bKGD', struct.pack('>H', 2)))
write(folder, 'gray1_bkgd', 1, 0, True, chunk(b'bKGD', struct.pack('>H', 1)))
