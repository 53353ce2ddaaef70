#!/usr/bin/env python3
"""Writes pictures in every pixel layout the viewer reads, each larger than
the image area, byte by byte from the file formats' own rules: no image
library takes part, so what a decoder hands back is what users' files give.

    fabrique.py FOLDER

Each picture has fine detail (cells a few pixels wide, transparent and opaque
areas side by side), so that a scaled copy mixes neighbours on every pixel
and a wrong mix shows. The three JPEG files beside this script were made
from a smooth picture by cjpeg (grey, progressive) and ImageMagick (CMYK);
png-imagemagick-rouge.png is what ImageMagick writes for a picture of one
colour: convert -size 1280x960 xc:red.
"""

import os
import struct
import sys
import zlib

# Saturated colours, so that a picture turned black and white, or mixed
# without its transparency, cannot pass for the right one.
ROUGE, VERT, BLEU, JAUNE = (255, 0, 0), (0, 200, 0), (30, 60, 255), (255, 220, 0)


def palette(n):
    """n distinct colours, red first."""
    base = [ROUGE, BLEU, VERT, JAUNE, (255, 0, 255), (0, 230, 230), (128, 0, 0), (0, 0, 128)]
    couleurs = list(base)
    i = 0
    while len(couleurs) < n:
        couleurs.append(((i * 67 + 40) % 256, (i * 151 + 90) % 256, (i * 29 + 200) % 256))
        i += 1
    return couleurs[:n]


# ---------------------------------------------------------------------------
# PNG


def morceau(genre, donnees):
    return (struct.pack(">I", len(donnees)) + genre + donnees
            + struct.pack(">I", zlib.crc32(genre + donnees) & 0xFFFFFFFF))


def emballe_bits(valeurs, bits):
    """Packs samples of 1, 2 or 4 bits, leftmost sample in the high bits."""
    par_octet = 8 // bits
    n = -(-len(valeurs) // par_octet)
    valeurs = list(valeurs) + [0] * (n * par_octet - len(valeurs))
    # One pass per place in the byte: a loop per sample is slow in Python.
    octets = [0] * n
    for j in range(par_octet):
        decalage = 8 - bits * (j + 1)
        octets = [o | v << decalage for o, v in zip(octets, valeurs[j::par_octet])]
    return bytes(octets)


def png(chemin, largeur, hauteur, genre, profondeur, ligne, plte=None, trns=None, entrelace=False):
    """ligne(y) gives the samples of row y as a flat list (one value per
    channel, or per index), which this packs for the bit depth."""
    canaux = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[genre]

    def brut(valeurs):
        if profondeur < 8:
            return emballe_bits(valeurs, profondeur)
        if profondeur == 16:
            return struct.pack(">%dH" % len(valeurs), *valeurs)
        return bytes(valeurs)

    lignes = {}

    def echantillons(y):
        if y not in lignes:
            lignes[y] = ligne(y)
        return lignes[y]

    donnees = bytearray()
    if not entrelace:
        for y in range(hauteur):
            donnees += b"\0" + brut(echantillons(y))
    else:
        # Adam7: seven passes over sub-grids, each row filtered on its own.
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        for x0, y0, dx, dy in passes:
            if x0 >= largeur or y0 >= hauteur:
                continue
            for y in range(y0, hauteur, dy):
                e = echantillons(y)
                sous = []
                for x in range(x0, largeur, dx):
                    sous.extend(e[x * canaux:(x + 1) * canaux])
                donnees += b"\0" + brut(sous)
    octets = b"\x89PNG\r\n\x1a\n"
    octets += morceau(b"IHDR", struct.pack(">IIBBBBB", largeur, hauteur, profondeur, genre, 0, 0,
                                           1 if entrelace else 0))
    if plte is not None:
        octets += morceau(b"PLTE", b"".join(bytes(c) for c in plte))
    if trns is not None:
        octets += morceau(b"tRNS", trns)
    octets += morceau(b"IDAT", zlib.compress(bytes(donnees), 9))
    octets += morceau(b"IEND", b"")
    if chemin is None:
        return octets
    with open(chemin, "wb") as f:
        f.write(octets)
    return octets


def cases(x, y, cote, n):
    """Index of a diagonal pattern of square cells."""
    return (x // cote + y // cote) % n


def periodique(ligne, periode):
    """ligne(y), for rows that repeat every periode rows (the cells'
    pattern), each computed once: pure Python is slow per pixel."""
    vues = {}

    def rangee(y):
        cle = y % periode
        if cle not in vues:
            vues[cle] = ligne(y)
        return vues[cle]
    return rangee


def ecris_rangees(f, hauteur, ligne, periode):
    rangee = periodique(ligne, periode)
    for y in range(hauteur):
        f.write(rangee(y))


def pngs(dossier):
    L, H = 1400, 300

    def chemin(nom):
        return os.path.join(dossier, nom)

    # What ImageMagick writes for a picture of one colour: a 1-bit palette
    # holding that colour alone.
    png(chemin("png-palette-1-bit-une-couleur.png"), 1280, 960, 3, 1,
        lambda y: [0] * 1280, plte=[ROUGE])
    for bits in (1, 2, 4, 8):
        n = 1 << bits
        png(chemin("png-palette-%d-bits.png" % bits), L, H, 3, bits,
            periodique(lambda y, n=n: [cases(x, y, 3, n) for x in range(L)], 3 * n), plte=palette(n))
    # Indexed with transparency: entry 1 clear, entry 2 half transparent.
    png(chemin("png-palette-8-bits-transparente.png"), L, H, 3, 8,
        periodique(lambda y: [cases(x, y, 3, 4) for x in range(L)], 12), plte=palette(4), trns=bytes([255, 0, 128, 255]))
    # Indices past the palette's colours and past its transparencies, as
    # some writers leave them.
    png(chemin("png-palette-courte.png"), L, H, 3, 8,
        periodique(lambda y: [cases(x, y, 3, 8) for x in range(L)], 24), plte=palette(5), trns=bytes([255, 0, 128]))
    for bits in (1, 2, 4, 8):
        maxi = (1 << bits) - 1
        png(chemin("png-gris-%d-bits.png" % bits), L, H, 0, bits,
            periodique(lambda y, maxi=maxi: [maxi if cases(x, y, 3, 2) else (x * maxi // L) // 3 for x in range(L)], 6))
    png(chemin("png-gris-16-bits.png"), L, H, 0, 16,
        lambda y: [(x * 47 + y * 331) % 65536 if cases(x, y, 4, 2) else 60000 for x in range(L)])
    png(chemin("png-gris-alpha-8-bits.png"), L, H, 4, 8,
        periodique(lambda y: [v for x in range(L) for v in ((40, 255) if cases(x, y, 3, 2) else (255, 0))], 6))
    png(chemin("png-gris-alpha-16-bits.png"), L, H, 4, 16,
        periodique(lambda y: [v for x in range(L) for v in ((9000, 65535) if cases(x, y, 3, 2) else (65535, 0))], 6))
    png(chemin("png-rvb-8-bits.png"), L, H, 2, 8,
        periodique(lambda y: [v for x in range(L) for v in (ROUGE if cases(x, y, 3, 2) else BLEU)], 6))
    png(chemin("png-rvb-16-bits.png"), L, H, 2, 16,
        periodique(lambda y: [v * 257 for x in range(L) for v in (JAUNE if cases(x, y, 3, 2) else BLEU)], 6))
    # Red with fully transparent green between: a mix that ignores alpha
    # turns the edges olive.
    png(chemin("png-rvba-8-bits.png"), L, H, 6, 8,
        periodique(lambda y: [v for x in range(L) for v in ((255, 0, 0, 255) if cases(x, y, 4, 2) else (0, 255, 0, 0))],
                   8))
    png(chemin("png-rvba-16-bits.png"), L, H, 6, 16,
        periodique(lambda y: [v for x in range(L)
                              for v in ((65535, 0, 0, 65535) if cases(x, y, 4, 2) else (0, 65535, 0, 0))], 8))
    png(chemin("png-rvba-entrelace.png"), L, H, 6, 8,
        periodique(lambda y: [v for x in range(L) for v in ((255, 0, 0, 255) if cases(x, y, 3, 2) else (0, 255, 0, 0))],
                   6), entrelace=True)
    png(chemin("png-palette-entrelace.png"), L, H, 3, 8,
        periodique(lambda y: [cases(x, y, 3, 16) for x in range(L)], 48), plte=palette(16),
        entrelace=True)


# ---------------------------------------------------------------------------
# BMP (rows bottom-up, each padded to 4 bytes)


def bmp(chemin, largeur, hauteur, bits, ligne, plte=None, masques=None):
    """ligne(y) gives the bytes of row y (top row is 0), unpadded."""
    pas = (largeur * bits + 31) // 32 * 4
    pixels = bytearray()
    for y in reversed(range(hauteur)):
        r = ligne(y)
        pixels += r + b"\0" * (pas - len(r))
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in plte) if plte else b""
    if masques:
        # BITMAPV4HEADER: bit fields with an alpha mask, no colour space.
        entete = struct.pack("<IiiHHIIiiII", 108, largeur, hauteur, 1, bits, 3, len(pixels), 2835, 2835, 0, 0)
        entete += struct.pack("<4I", *masques) + b"BGRs" + b"\0" * 36 + b"\0" * 12
    else:
        entete = struct.pack("<IiiHHIIiiII", 40, largeur, hauteur, 1, bits, 0, len(pixels), 2835, 2835,
                             len(plte) if plte else 0, 0)
    debut = 14 + len(entete) + len(table)
    with open(chemin, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", debut + len(pixels), 0, 0, debut) + entete + table + pixels)


def bmps(dossier):
    L, H = 1400, 300

    def chemin(nom):
        return os.path.join(dossier, nom)

    for bits in (1, 4, 8):
        n = 1 << bits
        bmp(chemin("bmp-palette-%d-bits.bmp" % bits), L, H, bits,
            periodique(lambda y, n=n, bits=bits: (emballe_bits([cases(x, y, 3, n) for x in range(L)], bits) if bits < 8
                                                  else bytes(cases(x, y, 3, n) for x in range(L))), 3 * n),
            plte=palette(n))

    def rvb555(c):
        r, g, b = c
        return struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))

    bmp(chemin("bmp-16-bits.bmp"), L, H, 16,
        periodique(lambda y: b"".join(rvb555(ROUGE if cases(x, y, 3, 2) else BLEU) for x in range(L)), 6))
    bmp(chemin("bmp-24-bits.bmp"), L, H, 24,
        periodique(lambda y: b"".join(bytes(reversed(JAUNE if cases(x, y, 3, 2) else BLEU)) for x in range(L)), 6))
    bmp(chemin("bmp-32-bits.bmp"), L, H, 32,
        periodique(lambda y: b"".join(bytes(reversed(ROUGE if cases(x, y, 3, 2) else VERT)) + b"\0" for x in range(L)),
                   6))
    # 32 bits with an alpha channel, as editors write a picture with
    # transparent parts.
    bmp(chemin("bmp-32-bits-alpha.bmp"), L, H, 32,
        periodique(lambda y: b"".join(bytes((0, 0, 255, 255)) if cases(x, y, 4, 2) else bytes((0, 255, 0, 0))
                                      for x in range(L)), 8),
        masques=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000))


# ---------------------------------------------------------------------------
# Portable any-maps and XPM


def pnms(dossier):
    L, H = 1400, 300

    def chemin(nom):
        return os.path.join(dossier, nom)

    noir = lambda x, y: 1 if cases(x, y, 3, 2) else 0  # noqa: E731 (1 is black in PBM)
    with open(chemin("pbm-ascii.pbm"), "w") as f:
        # Bits apart, lines under 70 characters, as ImageMagick writes them.
        f.write("P1\n# made by fabrique.py\n%d %d\n" % (L, H))
        def pbm(y):
            bits = [str(noir(x, y)) for x in range(L)]
            return "\n".join(" ".join(bits[i:i + 32]) for i in range(0, L, 32)) + "\n"
        ecris_rangees(f, H, pbm, 6)
    with open(chemin("pbm-binaire.pbm"), "wb") as f:
        f.write(b"P4\n%d %d\n" % (L, H))
        ecris_rangees(f, H, lambda y: emballe_bits([noir(x, y) for x in range(L)], 1), 6)
    with open(chemin("pgm-binaire.pgm"), "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (L, H))
        ecris_rangees(f, H, lambda y: bytes(230 if cases(x, y, 3, 2) else (x * 97 // L) for x in range(L)), 6)
    with open(chemin("pgm-16-bits.pgm"), "wb") as f:
        f.write(b"P5\n%d %d\n65535\n" % (L, H))
        ecris_rangees(f, H, lambda y: struct.pack(">%dH" % L, *(64000 if cases(x, y, 3, 2) else x * 40 for x in range(L))),
                      6)
    with open(chemin("pgm-ascii.pgm"), "w") as f:
        f.write("P2\n%d %d\n15\n" % (L, H))
        ecris_rangees(f, H, lambda y: " ".join(str(15 if cases(x, y, 3, 2) else 3) for x in range(L)) + "\n", 6)
    with open(chemin("ppm-binaire.ppm"), "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (L, H))
        ecris_rangees(f, H, lambda y: b"".join(bytes(ROUGE if cases(x, y, 3, 2) else VERT) for x in range(L)), 6)
    with open(chemin("ppm-ascii.ppm"), "w") as f:
        f.write("P3\n%d %d\n255\n" % (L, H))
        ecris_rangees(f, H, lambda y: " ".join("%d %d %d" % (BLEU if cases(x, y, 3, 2) else JAUNE) for x in range(L)) + "\n",
                      6)

    # XPM with four colours and a transparent one.
    symboles = {0: ".", 1: "r", 2: "b", 3: "j", 4: "v"}
    with open(chemin("xpm-couleurs.xpm"), "w") as f:
        f.write('/* XPM */\nstatic char *image[] = {\n"%d %d 5 1",\n' % (L, H))
        f.write('". c None",\n"r c #FF0000",\n"b c #1E3CFF",\n"j c #FFDC00",\n"v c #00C800",\n')
        rangee = periodique(lambda y: '"' + "".join(symboles[cases(x, y, 3, 5)] for x in range(L)) + '"', 15)
        for y in range(H):
            f.write(rangee(y) + (",\n" if y + 1 < H else "\n"))
        f.write("};\n")


# ---------------------------------------------------------------------------
# Icons: ICO and CUR hold one PNG larger than the area, ICNS a 1024-pixel one.


def icones(dossier):
    def chemin(nom):
        return os.path.join(dossier, nom)

    L, H = 1000, 900
    dedans = png(None, L, H, 3, 4, periodique(lambda y: [cases(x, y, 3, 16) for x in range(L)], 48), plte=palette(16),
                 trns=bytes([255, 0] + [255] * 14))
    for nom, genre in (("icone.ico", 1), ("curseur.cur", 2)):
        # Width and height 0 stand for "256 or more"; CUR keeps its hot spot
        # where ICO keeps planes and bit count.
        champs = (1, 32) if genre == 1 else (3, 5)
        entree = struct.pack("<BBBBHHII", 0, 0, 0, 0, champs[0], champs[1], len(dedans), 6 + 16)
        with open(chemin(nom), "wb") as f:
            f.write(struct.pack("<HHH", 0, genre, 1) + entree + dedans)

    cote = 1024
    grande = png(None, cote, cote, 3, 1, periodique(lambda y: [cases(x, y, 3, 2) for x in range(cote)], 6),
                 plte=[ROUGE, BLEU])
    bloc = b"ic10" + struct.pack(">I", 8 + len(grande)) + grande
    with open(chemin("icone.icns"), "wb") as f:
        f.write(b"icns" + struct.pack(">I", 8 + len(bloc)) + bloc)


def main():
    dossier = sys.argv[1]
    os.makedirs(dossier, exist_ok=True)
    pngs(dossier)
    bmps(dossier)
    pnms(dossier)
    icones(dossier)


if __name__ == "__main__":
    main()
