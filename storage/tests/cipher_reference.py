#!/usr/bin/python3
"""Independent reference of the page cipher, written from its description:
the AES block function, the key expansion with its own rule for 32-byte
keys, the start vector, the chaining mode and RIPEMD-256.

Checks itself against FIPS-197 (Appendices A.3, B, C.1-C.3), RIPEMD-160
(hashlib, which shares the tables of the first four rounds) and the
published RIPEMD-256 vectors, then prints one case per line:
  hash <hex of text> <digest hex>
  cipher <hex of password> <length> <output hex>
  schedule <hex of key> <words hex, space separated>
Exits non-zero when a self-check fails.
"""
import hashlib
import sys


def xtime(a):
    a <<= 1
    return (a ^ 0x11B) if a & 0x100 else a


def gmul(a, b):
    p = 0
    while b:
        if b & 1:
            p ^= a
        a = xtime(a)
        b >>= 1
    return p


def make_sbox():
    box = []
    for x in range(256):
        inv = 0
        if x:
            inv = next(y for y in range(1, 256) if gmul(x, y) == 1)
        s = inv
        for i in range(1, 5):
            s ^= ((inv << i) | (inv >> (8 - i))) & 0xFF
        box.append(s ^ 0x63)
    return box


SBOX = make_sbox()
INV_SBOX = [0] * 256
for _i, _v in enumerate(SBOX):
    INV_SBOX[_v] = _i
RCON = [0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36]


def sub_word(w):  # w as 4 bytes [b0, b1, b2, b3]
    return [SBOX[b] for b in w]


def xor(a, b):
    return [x ^ y for x, y in zip(a, b)]


def expand_standard(key):
    nk = len(key) // 4
    rounds = nk + 6
    w = [list(key[4 * i:4 * i + 4]) for i in range(nk)]
    for i in range(nk, 4 * (rounds + 1)):
        t = list(w[i - 1])
        if i % nk == 0:
            t = sub_word(t[1:] + t[:1])
            t[0] ^= RCON[i // nk - 1]
        elif nk > 6 and i % nk == 4:
            t = sub_word(t)
        w.append(xor(w[i - nk], t))
    return rounds, w


def expand_system(key):
    """The key expansion as the system defines it: key material T0..T7
    (zero-padded to 32 bytes), passes over T appended to W."""
    size = max(0, min(len(key), 32))
    rounds = 10 if size <= 16 else (12 if size <= 24 else 14)
    nk = rounds - 6
    material = list(key[:size]) + [0] * (32 - size)
    t = [material[4 * i:4 * i + 4] for i in range(8)]
    words = 4 * (rounds + 1)
    w = []
    rpass = 0
    while True:
        for j in range(nk):
            if len(w) < words:
                w.append(list(t[j]))
        if len(w) >= words:
            break
        last = t[nk - 1]
        rot = sub_word(last[1:] + last[:1])
        rot[0] ^= RCON[rpass]
        rpass += 1
        t[0] = xor(t[0], rot)
        if nk in (4, 6):
            for j in range(1, nk):
                t[j] = xor(t[j], t[j - 1])
        else:
            for j in range(1, 8):
                t[j] = xor(t[j], t[j - 1])
            t[4] = xor(t[4], sub_word(t[3]))
            for j in range(5, 8):
                t[j] = xor(t[j], t[j - 1])
    return rounds, w


def add_round_key(state, w, r):
    return [state[i] ^ w[4 * r + i // 4][i % 4] for i in range(16)]


def shift_rows(s, inverse=False):
    out = [0] * 16
    for c in range(4):
        for r in range(4):
            src = (c - r) % 4 if inverse else (c + r) % 4
            out[4 * c + r] = s[4 * src + r]
    return out


def mix_columns(s, inverse=False):
    m = [14, 11, 13, 9] if inverse else [2, 3, 1, 1]
    out = []
    for c in range(4):
        col = s[4 * c:4 * c + 4]
        for r in range(4):
            v = 0
            for k in range(4):
                v ^= gmul(col[k], m[(k - r) % 4])
            out.append(v)
    return out


def encrypt_block(schedule, block):
    rounds, w = schedule
    s = add_round_key(list(block), w, 0)
    for r in range(1, rounds + 1):
        s = [SBOX[b] for b in s]
        s = shift_rows(s)
        if r != rounds:
            s = mix_columns(s)
        s = add_round_key(s, w, r)
    return s


def decrypt_block(schedule, block):
    rounds, w = schedule
    s = add_round_key(list(block), w, rounds)
    for r in range(rounds - 1, -1, -1):
        s = shift_rows(s, inverse=True)
        s = [INV_SBOX[b] for b in s]
        s = add_round_key(s, w, r)
        if r != 0:
            s = mix_columns(s, inverse=True)
    return s


# RIPEMD family ------------------------------------------------------------

RL = [list(range(16)),
      [7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8],
      [3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12],
      [1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2],
      [4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13]]
RR = [[5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12],
      [6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2],
      [15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13],
      [8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14],
      [12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11]]
SL = [[11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8],
      [7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12],
      [11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5],
      [11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12],
      [9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6]]
SR = [[8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6],
      [9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11],
      [9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5],
      [15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8],
      [8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11]]
M32 = 0xFFFFFFFF
FUNCS = [lambda x, y, z: x ^ y ^ z,
         lambda x, y, z: (x & y) | (~x & z),
         lambda x, y, z: (x | ~y) ^ z,
         lambda x, y, z: (x & z) | (y & ~z),
         lambda x, y, z: x ^ (y | ~z)]


def rol(x, n):
    x &= M32
    return ((x << n) | (x >> (32 - n))) & M32


def padded_words(message):
    m = bytearray(message)
    bits = (8 * len(message)) & 0xFFFFFFFFFFFFFFFF
    m.append(0x80)
    while len(m) % 64 != 56:
        m.append(0)
    m += bits.to_bytes(8, 'little')
    for at in range(0, len(m), 64):
        yield [int.from_bytes(m[at + 4 * i:at + 4 * i + 4], 'little') for i in range(16)]


def ripemd160(message):
    h = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0]
    kl = [0, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E]
    kr = [0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0]
    for x in padded_words(message):
        a, b, c, d, e = h
        a2, b2, c2, d2, e2 = h
        for r in range(5):
            for j in range(16):
                t = (rol(a + FUNCS[r](b, c, d) + x[RL[r][j]] + kl[r], SL[r][j]) + e) & M32
                a, e, d, c, b = e, d, rol(c, 10), b, t
                t = (rol(a2 + FUNCS[4 - r](b2, c2, d2) + x[RR[r][j]] + kr[r], SR[r][j]) + e2) & M32
                a2, e2, d2, c2, b2 = e2, d2, rol(c2, 10), b2, t
        t = (h[1] + c + d2) & M32
        h[1] = (h[2] + d + e2) & M32
        h[2] = (h[3] + e + a2) & M32
        h[3] = (h[4] + a + b2) & M32
        h[4] = (h[0] + b + c2) & M32
        h[0] = t
    return b''.join(v.to_bytes(4, 'little') for v in h)


def ripemd256(message):
    h = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
         0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567]
    kl = [0, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC]
    kr = [0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0]
    for x in padded_words(message):
        left = h[0:4]
        right = h[4:8]
        for r in range(4):
            for j in range(16):
                a, b, c, d = left
                t = rol(a + FUNCS[r](b, c, d) + x[RL[r][j]] + kl[r], SL[r][j])
                left = [d, t, b, c]
                a, b, c, d = right
                t = rol(a + FUNCS[3 - r](b, c, d) + x[RR[r][j]] + kr[r], SR[r][j])
                right = [d, t, b, c]
            left[r], right[r] = right[r], left[r]
        h = [(h[i] + left[i]) & M32 for i in range(4)] + \
            [(h[4 + i] + right[i]) & M32 for i in range(4)]
    return b''.join(v.to_bytes(4, 'little') for v in h)


# the system's cipher --------------------------------------------------------

def system_encode(password, data):
    schedule = expand_system(ripemd256(password))
    feedback = encrypt_block(schedule, [0xFF] * 16)
    out = []
    whole = len(data) // 16 * 16
    for at in range(0, whole, 16):
        c = encrypt_block(schedule, xor(list(data[at:at + 16]), feedback))
        feedback = xor(feedback, c)
        out += c
    if whole < len(data):
        t = encrypt_block(schedule, feedback)
        out += xor(list(data[whole:]), t)
    return bytes(out)


def system_decode(password, data):
    schedule = expand_system(ripemd256(password))
    feedback = encrypt_block(schedule, [0xFF] * 16)
    out = []
    whole = len(data) // 16 * 16
    for at in range(0, whole, 16):
        c = list(data[at:at + 16])
        out += xor(decrypt_block(schedule, c), feedback)
        feedback = xor(feedback, c)
    if whole < len(data):
        t = encrypt_block(schedule, feedback)
        out += xor(list(data[whole:]), t)
    return bytes(out)


def pattern(length):
    return bytes((i * 7 + 3) & 0xFF for i in range(length))


# self-checks ---------------------------------------------------------------

def check(condition, what):
    if not condition:
        sys.stderr.write('reference self-check failed: %s\n' % what)
        sys.exit(1)


def self_check():
    plain = bytes.fromhex('00112233445566778899aabbccddeeff')
    for key, expected in [
            ('000102030405060708090a0b0c0d0e0f', '69c4e0d86a7b0430d8cdb78070b4c55a'),
            ('000102030405060708090a0b0c0d0e0f1011121314151617',
             'dda97ca4864cdfe06eaf70a0ec0d7191'),
            ('000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f',
             '8ea2b7ca516745bfeafc49904b496089')]:
        schedule = expand_standard(bytes.fromhex(key))
        check(bytes(encrypt_block(schedule, plain)).hex() == expected, 'FIPS-197 C ' + key)
        check(bytes(decrypt_block(schedule, bytes.fromhex(expected))) == plain, 'inverse ' + key)
        if len(key) < 64:
            check(expand_system(bytes.fromhex(key)) == schedule, 'system schedule ' + key)
    b = expand_standard(bytes.fromhex('2b7e151628aed2a6abf7158809cf4f3c'))
    check(bytes(encrypt_block(b, bytes.fromhex('3243f6a8885a308d313198a2e0370734'))).hex() ==
          '3925841d02dc09fbdc118597196a0b32', 'FIPS-197 B')
    a3 = bytes.fromhex('603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4')
    std = expand_standard(a3)[1]
    check(bytes(std[12]).hex() == 'a8b09c1a' and bytes(std[59]).hex() == '706c631e',
          'FIPS-197 A.3')
    sysw = expand_system(a3)[1]
    check(sysw[:12] == std[:12] and sysw[12] != std[12], 'system schedule differs from W12')
    if 'ripemd160' in hashlib.algorithms_available:
        for text in [b'', b'abc', b'a' * 200]:
            check(ripemd160(text) == hashlib.new('ripemd160', text).digest(), 'RIPEMD-160')
    for text, expected in [
            (b'', '02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d'),
            (b'abc', 'afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65')]:
        check(ripemd256(text).hex() == expected, 'RIPEMD-256 ' + repr(text))
    for n in [0, 5, 16, 40, 100]:
        check(system_decode(b'pw', system_encode(b'pw', pattern(n))) == pattern(n), 'mode')


def main():
    self_check()
    for text in [b'', b'a', b'abc', b'message digest', b'abcdefghijklmnopqrstuvwxyz',
                 b'abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq',
                 b'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789',
                 b'1234567890' * 8]:
        print('hash', text.hex() or '-', ripemd256(text).hex())
    passwords = [b'secret', 'pässwörd'.encode('utf-8'), bytes(range(1, 33)) + b'\0']
    for password in passwords:
        for n in [0, 5, 16, 31, 32, 40, 48, 100, 4096]:
            print('cipher', password.hex(), n, system_encode(password, pattern(n)).hex() or '-')
    for key in ['603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4',
                '000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f',
                '0102030405']:
        words = expand_system(bytes.fromhex(key))[1]
        print('schedule', key, ' '.join(bytes(w).hex() for w in words))


if __name__ == '__main__':
    main()
