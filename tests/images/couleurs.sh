#!/bin/sh
# Makes the colour-managed pictures in couleurs/ with other programs than
# ours, and ImageMagick's own conversion of each to sRGB, which the drawn
# pixels are compared with.
#  - a colour chart (saturated ramps of the six primaries and secondaries,
#    greys, skin and sky tones, smooth gradients) whose values are meant in
#    the file's colour space;
#  - the Display P3 profile, written here (no Debian package ships one); the
#    Adobe RGB (1998) profile of colord-data;
#  - JPEG and PNG files with the profile embedded, made by ImageMagick;
#  - PNG files without a profile, with a gAMA chunk alone and with cHRM and
#    gAMA, written by Python, whose sRGB versions Python computes.
#     couleurs.sh   (run from this folder; needs imagemagick, colord-data)
set -eu
cd couleurs
adobe=/usr/share/color/icc/colord/AdobeRGB1998.icc
srgb=/usr/share/color/icc/colord/sRGB.icc
mire=$(mktemp --suffix=.ppm)
trap 'rm -f "$mire"' EXIT
python3 - "$mire" <<'PY'
import math, struct, sys, zlib

L, H = 384, 256

def mire():
    """Rows of (r, g, b) values, 0..255, in the file's own colour space."""
    teintes = [(1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 1, 1), (0, 0, 1), (1, 0, 1)]
    lignes = []
    for y in range(H):
        ligne = []
        for x in range(L):
            if y < 128:
                # Six bands of one hue, from white through the pure colour to black.
                t = teintes[x * 6 // L]
                f = y / 127.0
                if f < 0.5:
                    c = [round(255 * (1 - 2 * f * (1 - v))) for v in t]
                else:
                    c = [round(255 * v * (2 - 2 * f)) for v in t]
            elif y < 160:
                g = x * 255 // (L - 1)
                c = [g, g, g]
            elif y < 208:
                # Patches: skin, sky, foliage, and pure colours at full and half strength.
                patches = [(224, 172, 105), (141, 85, 36), (90, 140, 210), (80, 130, 50),
                           (255, 0, 0), (0, 255, 0), (0, 0, 255), (128, 0, 0),
                           (0, 128, 0), (0, 0, 128), (255, 255, 255), (0, 0, 0)]
                c = list(patches[x * len(patches) // L])
            else:
                c = [x * 255 // (L - 1), (y - 208) * 255 // 47,
                     128 + int(100 * math.sin(x / 23.0))]
            ligne.append(c)
        lignes.append(ligne)
    return lignes

def ppm(chemin, lignes):
    with open(chemin, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (L, H))
        for ligne in lignes:
            f.write(bytes(v for c in ligne for v in c))

def png(chemin, lignes, morceaux):
    def morceau(genre, donnees):
        return (struct.pack(">I", len(donnees)) + genre + donnees
                + struct.pack(">I", zlib.crc32(genre + donnees) & 0xFFFFFFFF))
    brut = b"".join(b"\0" + bytes(v for c in ligne for v in c) for ligne in lignes)
    with open(chemin, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + morceau(b"IHDR", struct.pack(">IIBBBBB", L, H, 8, 2, 0, 0, 0)))
        for genre, donnees in morceaux:
            f.write(morceau(genre, donnees))
        f.write(morceau(b"IDAT", zlib.compress(brut, 9)) + morceau(b"IEND", b""))

# Colorimetry, as the PNG and ICC texts define it.
def xyz(x, y):
    return [x / y, 1.0, (1 - x - y) / y]

def inverse(m):
    a, b, c = m[0]; d, e, f = m[1]; g, h, i = m[2]
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return [[(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det],
            [(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det],
            [(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det]]

def produit(m, n):
    return [[sum(m[i][k] * n[k][j] for k in range(3)) for j in range(3)] for i in range(3)]

def applique(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]

def vers_xyz(primaires, blanc):
    """RGB -> XYZ of the white point's own illuminant."""
    colonnes = [xyz(*p) for p in primaires]
    m = [[colonnes[j][i] for j in range(3)] for i in range(3)]
    s = applique(inverse(m), xyz(*blanc))
    return [[m[i][j] * s[j] for j in range(3)] for i in range(3)]

def bradford(source, cible):
    b = [[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]]
    s, c = applique(b, source), applique(b, cible)
    d = [[c[0] / s[0], 0, 0], [0, c[1] / s[1], 0], [0, 0, c[2] / s[2]]]
    return produit(inverse(b), produit(d, b))

D65 = (0.3127, 0.3290)
D50 = [0.9642, 1.0, 0.8249]
SRGB = [(0.64, 0.33), (0.30, 0.60), (0.15, 0.06)]
P3 = [(0.680, 0.320), (0.265, 0.690), (0.150, 0.060)]

def s15(v):
    return struct.pack(">i", round(v * 65536))

def profil_p3():
    """Display P3 as an ICC v4 matrix/TRC display profile: P3 primaries,
    D65 white adapted to D50, the sRGB curve."""
    m = produit(bradford(xyz(*D65), D50), vers_xyz(P3, D65))
    def tag_xyz(v):
        return b"XYZ \0\0\0\0" + b"".join(s15(c) for c in v)
    def mluc(texte):
        t = texte.encode("utf-16-be")
        return b"mluc\0\0\0\0" + struct.pack(">II", 1, 12) + b"enUS" + struct.pack(">II", len(t), 28) + t
    courbe = b"para\0\0\0\0" + struct.pack(">HH", 3, 0) + b"".join(
        s15(v) for v in (2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045))
    chad = bradford(xyz(*D65), D50)
    tags = [(b"desc", mluc("Display P3")), (b"cprt", mluc("No copyright, use freely")),
            (b"wtpt", tag_xyz(D50)),
            (b"rXYZ", tag_xyz([m[i][0] for i in range(3)])),
            (b"gXYZ", tag_xyz([m[i][1] for i in range(3)])),
            (b"bXYZ", tag_xyz([m[i][2] for i in range(3)])),
            (b"rTRC", courbe), (b"gTRC", courbe), (b"bTRC", courbe),
            (b"chad", b"sf32\0\0\0\0" + b"".join(s15(chad[i][j]) for i in range(3) for j in range(3)))]
    table = struct.pack(">I", len(tags))
    corps = b""
    debut = 128 + 4 + 12 * len(tags)
    for sig, donnees in tags:
        while len(donnees) % 4:
            donnees += b"\0"
        table += sig + struct.pack(">II", debut + len(corps), len(donnees))
        corps += donnees
    taille = debut + len(corps)
    entete = (struct.pack(">I", taille) + b"\0\0\0\0" + struct.pack(">I", 0x04300000) + b"mntrRGB XYZ "
              + struct.pack(">6H", 2026, 1, 1, 0, 0, 0) + b"acsp" + b"\0" * 24 + struct.pack(">I", 0)
              + b"".join(s15(v) for v in D50) + b"\0" * 4 + b"\0" * 16 + b"\0" * 28)
    assert len(entete) == 128
    return entete + table + corps

def srgb_de_lineaire(v):
    v = min(max(v, 0.0), 1.0)
    return 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055

def converti(lignes, gamma, primaires, blanc):
    """What a PNG with this gAMA (and cHRM) shows, in 8-bit sRGB."""
    m = produit(inverse(vers_xyz(SRGB, D65)),
                produit(bradford(xyz(*blanc), xyz(*D65)), vers_xyz(primaires, blanc)))
    sortie = []
    for ligne in lignes:
        s = []
        for c in ligne:
            lin = [(v / 255.0) ** (1 / gamma) for v in c]
            s.append([round(255 * srgb_de_lineaire(v)) for v in applique(m, lin)])
        sortie.append(s)
    return sortie

lignes = mire()
ppm(sys.argv[1], lignes)
with open("display-p3.icc", "wb") as f:
    f.write(profil_p3())
gama = struct.pack(">I", round(100000 / 1.8))
png("png-gama.png", lignes, [(b"gAMA", gama)])
png("png-gama-srgb.png", converti(lignes, 1 / 1.8, SRGB, D65), [])
# Adobe RGB's primaries and white, told by cHRM with a gamma of 1/2.2.
adobe = [(0.64, 0.33), (0.21, 0.71), (0.15, 0.06)]
chrm = b"".join(struct.pack(">II", round(x * 100000), round(y * 100000)) for x, y in [D65] + adobe)
png("png-chrm.png", lignes, [(b"gAMA", struct.pack(">I", 45455)), (b"cHRM", chrm)])
png("png-chrm-srgb.png", converti(lignes, 0.45455, adobe, D65), [])
# An sRGB chunk overrides gAMA: nothing changes.
png("png-srgb.png", lignes, [(b"sRGB", b"\0"), (b"gAMA", gama)])
PY
for espace in display-p3 adobe-rgb; do
    profil=display-p3.icc
    [ $espace = adobe-rgb ] && profil=$adobe
    # The first profile given to a picture without one is embedded as it stands.
    convert "$mire" -profile "$profil" -quality 95 -sampling-factor 4:4:4 jpeg-$espace.jpg
    convert "$mire" -profile "$profil" png-$espace.png
    convert jpeg-$espace.jpg -profile "$srgb" -strip jpeg-$espace-srgb.png
    convert png-$espace.png -profile "$srgb" -strip png-$espace-srgb.png
done
# A progressive JPEG eight times the chart's size a side, in blocks of one
# colour, drawn at the chart's size from its first coefficients alone; its
# reference is ImageMagick's conversion averaged over each block.
convert "$mire" -filter Point -resize 800% -profile display-p3.icc -interlace Plane -quality 90 \
    -sampling-factor 4:4:4 jpeg-display-p3-progressif.jpg
convert jpeg-display-p3-progressif.jpg -profile "$srgb" -filter Box -resize 12.5% -strip \
    jpeg-display-p3-progressif-srgb.png
