# Writes TIFF files into the folder given: plain pictures made by Pillow,
# variants of them made by tiffcp, and hand-built files whose tags combine
# in ways a reader must survive (odd sample layouts, strip sizes, missing
# colour maps, page chains).
import struct
import subprocess
import sys

from PIL import Image

folder = sys.argv[1]
TIFFCP = '/usr/bin/tiffcp'

SHORT, LONG, RATIONAL, ASCII = 3, 4, 5, 2
SIZES = {SHORT: 2, LONG: 4, RATIONAL: 8, ASCII: 1}


def pack_values(kind, values):
    if kind == SHORT:
        return b''.join(struct.pack('<H', v) for v in values)
    if kind == LONG:
        return b''.join(struct.pack('<I', v) for v in values)
    if kind == RATIONAL:
        return b''.join(struct.pack('<II', n, d) for n, d in values)
    return values


def write_tiff(path, pages, break_second_link=False):
    """pages: list of (tags, strips); tags maps tag -> (type, values);
    StripOffsets and StripByteCounts are filled in."""
    out = bytearray(b'II*\0\0\0\0\0')
    link_at = 4
    for number, (tags, strips) in enumerate(pages):
        offsets = []
        for strip in strips:
            offsets.append(len(out))
            out += strip
        tags = dict(tags)
        tags[273] = (LONG, offsets)
        tags[279] = (LONG, [len(s) for s in strips])
        if len(out) % 2:
            out += b'\0'
        ifd = len(out)
        link = ifd if not (break_second_link and number == 1) else 0x7FFFFFF0
        struct.pack_into('<I', out, link_at, link)
        entries = sorted(tags.items())
        extra_at = ifd + 2 + 12 * len(entries) + 4
        table, extra = b'', b''
        for tag, (kind, values) in entries:
            data = pack_values(kind, values)
            count = len(values) if kind != ASCII else len(data)
            if len(data) <= 4:
                field = data.ljust(4, b'\0')
            else:
                field = struct.pack('<I', extra_at + len(extra))
                extra += data + (b'\0' if len(data) % 2 else b'')
            table += struct.pack('<HHI', tag, kind, count) + field
        out += struct.pack('<H', len(entries)) + table
        link_at = len(out)
        out += b'\0\0\0\0' + extra
    open(path, 'wb').write(bytes(out))


def page(width, height, bits, samples, photometric, data, rows=None, more=None):
    tags = {256: (LONG, [width]), 257: (LONG, [height]), 258: (SHORT, [bits] * samples),
            259: (SHORT, [1]), 262: (SHORT, [photometric]), 277: (SHORT, [samples])}
    if rows is not None:
        tags[278] = (LONG, [rows])
    tags.update(more or {})
    return (tags, [data])


def path(name):
    return '%s/%s.tif' % (folder, name)


def tiffcp(options, source, name):
    subprocess.run([TIFFCP] + options + [path(source), path(name)], check=True,
                   stderr=subprocess.DEVNULL)


# Plain pictures.
rgb = Image.radial_gradient('L').resize((37, 29)).convert('RGB')
rgb.paste((200, 30, 90), (5, 5, 20, 12))
rgb.save(path('rgb'))
rgb.convert('L').save(path('gray'))
rgb.convert('P', palette=Image.ADAPTIVE, colors=200).save(path('pal'))
bilevel = rgb.convert('1')
bilevel.save(path('bilevel_nobits'))  # Pillow leaves BitsPerSample to its default
write_tiff(path('bilevel'), [page(37, 29, 1, 1, 1, bilevel.tobytes())])
# Fax pages are taken as min-is-white whatever they say: their source says so.
write_tiff(path('bilevel_white'), [page(37, 29, 1, 1, 0, bytes(b ^ 0xFF for b in bilevel.tobytes()))])
Image.frombytes('I;16', (19, 7), bytes((i * 37) % 256 for i in range(19 * 7 * 2))).save(path('gray16'))

# Variants made by libtiff's own copier.
for source, variants in {
        'rgb': {'packbits': ['-c', 'packbits'], 'jpeg': ['-c', 'jpeg'], 'lzw': ['-c', 'lzw'],
                'zip': ['-c', 'zip'], 'tiles': ['-t', '-w', '16', '-l', '16'],
                'planar': ['-p', 'separate'], 'strips3': ['-r', '3']},
        'gray': {'packbits': ['-c', 'packbits'], 'jpeg': ['-c', 'jpeg'],
                 'tiles': ['-t', '-w', '16', '-l', '16']},
        'pal': {'packbits': ['-c', 'packbits'], 'tiles': ['-t', '-w', '16', '-l', '16']},
        'bilevel': {'tiles': ['-t', '-w', '16', '-l', '16']},
        'bilevel_white': {'g3': ['-c', 'g3'], 'g32d': ['-c', 'g3:2d'], 'g4': ['-c', 'g4']},
        'gray16': {'tiles': ['-t', '-w', '16', '-l', '16']}}.items():
    for name, options in variants.items():
        tiffcp(options, source, '%s_%s' % (source, name))

# 8-bit gray stored min-is-white, as strips and as JPEG.
W, H = 21, 9
gray_bytes = bytes((x * 12 + y * 7) % 256 for y in range(H) for x in range(W))
write_tiff(path('gray_minwhite'), [page(W, H, 8, 1, 0, gray_bytes)])
tiffcp(['-c', 'jpeg'], 'gray_minwhite', 'gray_minwhite_jpeg')

# Sample layouts whose rows are wider than the format the bits suggest.
write_tiff(path('spp3_gray'), [page(W, H, 8, 3, 1, bytes(range(256)) * 3)])
write_tiff(path('spp8_bits1'), [page(W, H, 1, 8, 1, bytes(W * H))])
write_tiff(path('spp2_bits4'), [page(W, H, 4, 2, 1, bytes(W * H))])
write_tiff(path('spp3_palette'), [page(W, H, 8, 3, 3, bytes(W * H * 3),
                                       more={320: (SHORT, list(range(768)))})])
# 16-bit palette and 16-bit gray with alpha.
write_tiff(path('pal16'), [page(4, 2, 16, 1, 3, struct.pack('<8H', 0, 1, 2, 3, 65535, 3, 2, 1),
                                more={320: (SHORT, [v * 3 % 65536 for v in range(3 * 65536)])})])
ga = b''.join(struct.pack('<HH', (x * 8000) % 65536, 65535) for y in range(2) for x in range(5))
write_tiff(path('gray16_alpha'), [page(5, 2, 16, 2, 1, ga, more={338: (SHORT, [2])})])
# Rows per strip: 0, and a value that does not fit a signed 32-bit number.
write_tiff(path('rows0'), [page(W, H, 8, 1, 1, gray_bytes, rows=0)])
write_tiff(path('rows_huge'), [page(W, H, 8, 1, 1, gray_bytes, rows=2 ** 31 + 5)])
# A strip shorter than its rows.
write_tiff(path('short_strip'), [page(W, H, 8, 1, 1, gray_bytes[:W * 3 + 5], rows=H)])
# A two-entry palette at one bit a pixel.
write_tiff(path('pal1'), [page(W, H, 1, 1, 3, bytes((x * 37 + y * 11) % 256 for y in range(H) for x in range(3)),
                               more={320: (SHORT, [65535, 8192, 0, 32768, 4096, 65535])})])
# Palette without a colour map.
write_tiff(path('pal4_nomap'), [page(W, H, 4, 1, 3, bytes((W + 1) // 2 * H))])
# Colour map of full 16-bit white and of 65280.
write_tiff(path('map_white'), [page(2, 1, 8, 1, 3, bytes([0, 1]),
                                    more={320: (SHORT, [65535, 65280] + [0] * 254 +
                                                [65535, 65280] + [0] * 254 +
                                                [65535, 65280] + [0] * 254)})])
# Resolution 118.11 per centimetre.
write_tiff(path('res_cm'), [page(W, H, 8, 1, 1, gray_bytes,
                                 more={282: (RATIONAL, [(11811, 100)]), 283: (RATIONAL, [(11811, 100)]),
                                       296: (SHORT, [3])})])
# Three pages, and three whose second link points past the end.
pages = [page(3, 2, 8, 1, 1, bytes([n * 10 + i for i in range(6)])) for n in range(3)]
write_tiff(path('three_pages'), pages)
write_tiff(path('broken_second'), pages, break_second_link=True)
# Many tiny pages.
write_tiff(path('many_pages'), [page(1, 1, 8, 1, 1, bytes([n % 256])) for n in range(10050)])
