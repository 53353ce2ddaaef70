#!/bin/sh
# Makes the BMP and plain PBM files in bmp/ with other programs than ours,
# and ImageMagick's decode of each (NAME.png), which the program must draw.
# Python writes the layouts Qt's decoder gets wrong or refuses, and a few
# plain ones; ImageMagick writes the kinds it writes itself. Each picture is
# 61 x 37 (rows padded), with white and black corners, ramps and a pattern.
#     bmp.sh   (run from this folder; needs imagemagick)
set -eu
cd bmp
python3 - <<'PY'
import struct

L, H = 61, 37

def vraie(x, y):
    """The chart in 8-bit colour."""
    if x < 4 and y < 4:
        return (255, 255, 255)
    if x >= L - 4 and y >= H - 4:
        return (0, 0, 0)
    return (x * 255 // (L - 1), y * 255 // (H - 1), 255 if (x // 5 + y // 5) % 2 else 64)

# A palette of up to 2^bits colours, and the chart in its indices.
def palette(bits):
    n = 1 << bits
    return [((i * 97) % 256, (i * 53 + 40) % 256, (i * 191 + 7) % 256) for i in range(n - 2)] + [(255, 255, 255), (0, 0, 0)]

def indice(x, y, bits):
    n = 1 << bits
    if x < 4 and y < 4:
        return n - 2
    if x >= L - 4 and y >= H - 4:
        return n - 1
    return (x // 3 + (y // 2) * 7) % (n - 2)

def lignes(bits, pixel, haut_en_bas=False):
    """Rows of packed pixels, padded to 4 bytes, bottom row first unless top-down."""
    sortie = []
    ordre = range(H) if haut_en_bas else range(H - 1, -1, -1)
    for y in ordre:
        if bits <= 8:
            v = 0
            octets = bytearray()
            compte = 0
            for x in range(L):
                v = (v << bits) | pixel(x, y)
                compte += bits
                if compte == 8:
                    octets.append(v)
                    v, compte = 0, 0
            if compte:
                octets.append(v << (8 - compte))
        else:
            octets = bytearray()
            for x in range(L):
                octets += pixel(x, y)
        while len(octets) % 4:
            octets.append(0)
        sortie.append(bytes(octets))
    return b"".join(sortie)

def entete_info(taille, bits, compression, couleurs=0, masques=(), hauteur=H):
    e = struct.pack("<IiiHHIIiiII", taille, L, hauteur, 1, bits, compression, 0, 2835, 2835, couleurs, 0)
    e += b"".join(struct.pack("<I", m) for m in masques)
    return e + b"\0" * (taille - len(e))

def fichier(nom, entete, pal, pixels, entree=4, decalage=None, entre=b""):
    p = b"".join(bytes((b, g, r)) + (b"\0" if entree == 4 else b"") for r, g, b in pal)
    debut = 14 + len(entete) + len(p) + len(entre)
    if decalage is None:
        decalage = debut
    corps = entete + p + entre
    with open(nom, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(corps) + len(pixels), 0, 0, decalage) + corps + pixels)

def champs(masques):
    """A pixel packer for bit fields: the chart's 8-bit values narrowed to each mask."""
    def emballe(x, y, taille):
        r, g, b = vraie(x, y)
        v = 0
        for valeur, m in zip((r, g, b), masques):
            if m:
                decal = (m & -m).bit_length() - 1
                maxi = m >> decal
                v |= (valeur * maxi + 127) // 255 << decal
        return v.to_bytes(taille, "little")
    return emballe

for bits in (1, 4, 8):
    pal = palette(bits) if bits > 1 else [(0, 0, 0), (255, 255, 255)]
    pix = (lambda x, y: (x + y) % 2) if bits == 1 else (lambda x, y, b=bits: indice(x, y, b))
    fichier("pal%d.bmp" % bits, entete_info(40, bits, 0, len(pal)), pal, lignes(bits, pix))
pal8 = palette(8)
pix8 = lambda x, y: indice(x, y, 8)
fichier("pal8-haut-en-bas.bmp", entete_info(40, 8, 0, 256, hauteur=-H), pal8, lignes(8, pix8, True))
fichier("pal8-os2v1.bmp", struct.pack("<IHHHH", 12, L, H, 1, 8), pal8, lignes(8, pix8), entree=3)
fichier("pal8-os2v2.bmp", entete_info(64, 8, 0, 256), pal8, lignes(8, pix8))
fichier("pal8-os2v2-16.bmp", struct.pack("<IiiHH", 16, L, H, 1, 8), pal8, lignes(8, pix8))
fichier("pal8-ecart.bmp", entete_info(40, 8, 0, 256), pal8, lignes(8, pix8), entre=b"\x55" * 100)
# Counted as 256 colours, 200 stored: the pixel offset tells.
pal200 = palette(8)[:198] + [(255, 255, 255), (0, 0, 0)]
pix200 = lambda x, y: 198 if x < 4 and y < 4 else 199 if x >= L - 4 and y >= H - 4 else (x // 3 + (y // 2) * 7) % 198
fichier("pal8-palette-courte.bmp", entete_info(40, 8, 0, 0), pal200, lignes(8, pix200))

rgb = lambda x, y: bytes(reversed(vraie(x, y)))
fichier("rgb24.bmp", entete_info(40, 24, 0), [], lignes(24, rgb))
fichier("rgb24-haut-en-bas.bmp", entete_info(40, 24, 0, hauteur=-H), [], lignes(24, rgb, True))
fichier("rgb32.bmp", entete_info(40, 32, 0), [], lignes(32, lambda x, y: rgb(x, y) + b"\0"))
m555, m565 = (0x7C00, 0x03E0, 0x001F), (0xF800, 0x07E0, 0x001F)
f555, f565 = champs(m555), champs(m565)
fichier("rgb16-555.bmp", entete_info(40, 16, 0), [], lignes(16, lambda x, y: f555(x, y, 2)))
fichier("rgb16-565.bmp", entete_info(40, 16, 3), [], lignes(16, lambda x, y: f565(x, y, 2)), entre=b"".join(struct.pack("<I", m) for m in m565))
fichier("rgb16-565-v2.bmp", entete_info(52, 16, 3, masques=m565), [], lignes(16, lambda x, y: f565(x, y, 2)))
m101110 = (0xFFE00000, 0x001FFC00, 0x000003FF)
f101110 = champs(m101110)
fichier("rgb32-11-11-10.bmp", entete_info(40, 32, 3), [], lignes(32, lambda x, y: f101110(x, y, 4)), entre=b"".join(struct.pack("<I", m) for m in m101110))
def argb(x, y):
    r, g, b = vraie(x, y)
    return bytes((b, g, r, (x * 255) // (L - 1)))
fichier("argb32-v3.bmp", entete_info(56, 32, 3, masques=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)), [], lignes(32, argb))
fichier("argb32-v5.bmp", entete_info(124, 32, 3, masques=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)), [], lignes(32, argb))

def rle8():
    """Runs, literal runs (odd and even), and jumps that leave pixels unset."""
    sortie = bytearray()
    for y in range(H - 1, -1, -1):
        ligne = [pix8(x, y) for x in range(L)]
        if y == 20:
            # Jump 10 right and one row down from the middle of the row.
            sortie += bytes((30, ligne[0]))
            sortie += b"\0\2" + bytes((10, 1))
            continue
        if y == 19:
            sortie += bytes((21, ligne[40])) + b"\0\0"
            continue
        x = 0
        while x < L:
            n = 1
            while x + n < L and ligne[x + n] == ligne[x] and n < 255:
                n += 1
            if n >= 3:
                sortie += bytes((n, ligne[x]))
                x += n
            else:
                k = min(L - x, 7 if y % 2 else 6)
                if k >= 3:
                    sortie += bytes((0, k)) + bytes(ligne[x:x + k]) + (b"\0" if k % 2 else b"")
                else:
                    sortie += b"".join(bytes((1, v)) for v in ligne[x:x + k])
                x += k
        sortie += b"\0\0"
    return bytes(sortie + b"\0\1")

def rle4():
    sortie = bytearray()
    for y in range(H - 1, -1, -1):
        ligne = [indice(x, y, 4) for x in range(L)]
        x = 0
        while x < L:
            if y % 3 == 0:
                k = min(L - x, 5)
                donnees = ligne[x:x + k] + [0]
                octets = bytes(donnees[i] << 4 | donnees[i + 1] for i in range(0, k, 2) if i + 1 < len(donnees))
                if k >= 3:
                    sortie += bytes((0, k)) + octets + (b"\0" if len(octets) % 2 else b"")
                else:
                    sortie += bytes((k, ligne[x] << 4 | (ligne[x + 1] if k > 1 else 0)))
                x += k
            else:
                n = 1
                while x + n < L and ligne[x + n] == ligne[x] and n < 255:
                    n += 1
                sortie += bytes((n, ligne[x] << 4 | ligne[x]))
                x += n
        sortie += b"\0\0"
    return bytes(sortie + b"\0\1")

fichier("rle8.bmp", entete_info(40, 8, 1, 256), pal8, rle8())
fichier("rle4.bmp", entete_info(40, 4, 2, 16), palette(4), rle4())

# Plain PBM, digits with and without spaces between them, and a comment.
rangs = ["".join("1" if (x // 3 + y // 2) % 2 else "0" for x in range(L)) for y in range(H)]
with open("texte-colle.pbm", "w") as f:
    f.write("P1\n# made by hand\n%d %d\n" % (L, H) + "\n".join(rangs) + "\n")
with open("texte-espace.pbm", "w") as f:
    f.write("P1 %d\n%d\n" % (L, H) + "\n".join(" ".join(r) for r in rangs) + "\n")
PY
# What ImageMagick writes itself.
convert pal8.bmp -define bmp:format=bmp3 imagemagick-rgb24.bmp
convert pal8.bmp -define bmp:subtype=RGB565 imagemagick-rgb565.bmp
convert pal8.bmp -define bmp:subtype=RGB555 imagemagick-rgb555.bmp
convert pal8.bmp -compress RLE -type Palette bmp3:imagemagick-rle8.bmp
convert pal8.bmp bmp2:imagemagick-os2.bmp
# ImageMagick 6.9 refuses OS/2's shortest second header (it reads the
# fields the header leaves out), reads OS/2 palettes of 4-byte entries as
# 3-byte ones and draws the 52-byte header's picture white: the tests
# compare those files with the same picture in the plain layout.
for f in *.bmp *.pbm; do
    case "$f" in
        pal8-os2v2*.bmp | rgb16-565-v2.bmp) ;;
        *) convert "$f" -strip "${f%.*}.png" ;;
    esac
done
