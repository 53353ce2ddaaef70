#!/usr/bin/env python3
"""Draws the application icon: a framed photograph with lines of comment beside
it, on a warm rounded tile. Writes one PNG per size and quorvel.ico holding the
six sizes (256 PNG-compressed, the others as 32-bit BMP with alpha).

Standard library only, so that anyone can regenerate the icon:
    python3 app/resources/dessine_icone.py
The output is deterministic; the files it writes are committed.
"""

import os
import struct
import zlib

TAILLES = [256, 128, 64, 48, 32, 16]
ECHANTILLONS = 4  # supersampling per axis, for smooth edges
DOSSIER = os.path.dirname(os.path.abspath(__file__))


def melange(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def hexa(code, alpha=1.0):
    code = code.lstrip('#')
    return (int(code[0:2], 16) / 255, int(code[2:4], 16) / 255, int(code[4:6], 16) / 255, alpha)


def degrade(haut, bas, y0, y1):
    a, b = hexa(haut), hexa(bas)
    return lambda x, y: melange(a, b, min(1.0, max(0.0, (y - y0) / (y1 - y0))))


def uni(code, alpha=1.0):
    c = hexa(code, alpha)
    return lambda x, y: c


# Shapes in a 256-unit square: (bounding box, point test, colour at a point).

def rectangle_arrondi(x0, y0, x1, y1, r):
    def dedans(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return (x0, y0, x1, y1), dedans


def disque(cx, cy, r):
    return (cx - r, cy - r, cx + r, cy + r), lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygone(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]

    def dedans(x, y):
        # Even-odd rule.
        dans = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                dans = not dans
            j = i
        return dans
    return (min(xs), min(ys), max(xs), max(ys)), dedans


def scene(taille):
    """The shapes, back to front. Small sizes get fewer, thicker comment lines."""
    formes = [
        (rectangle_arrondi(6, 6, 250, 250, 48), uni('#9C3F17')),
        (rectangle_arrondi(10, 10, 246, 246, 44), degrade('#F9C25A', '#DA5F28', 10, 246)),
        # Shadow, card, photograph.
        (rectangle_arrondi(40, 64, 156, 206, 8), uni('#7A2E10', 0.35)),
        (rectangle_arrondi(34, 56, 150, 200, 8), uni('#FFF8EC')),
        (rectangle_arrondi(46, 68, 138, 164, 2), degrade('#FFE7A8', '#F6A94F', 68, 164)),
        (disque(114, 94, 13), uni('#FFF7DC')),
        (polygone([(46, 164), (76, 112), (98, 140), (112, 122), (138, 158), (138, 164)]), uni('#8E3B1C')),
        (polygone([(46, 164), (46, 150), (66, 136), (96, 164)]), uni('#C05A2C')),
    ]
    if taille > 32:
        formes.append((rectangle_arrondi(58, 176, 126, 184, 4), uni('#E9C49A')))
        lignes = [(78, 56), (100, 46), (122, 56), (144, 38), (166, 52), (188, 30)]
        epaisseur = 11
    else:
        lignes = [(80, 56), (122, 48), (164, 56)]
        epaisseur = 20
    for y, longueur in lignes:
        formes.append((rectangle_arrondi(166, y, 166 + longueur, y + epaisseur, epaisseur / 2),
                       uni('#FFF4E2')))
    return formes


def rend(taille):
    """RGBA rows, 8 bits per channel, straight (not premultiplied) alpha."""
    echelle = 256 / taille
    n = ECHANTILLONS
    # Premultiplied accumulation per pixel.
    image = [[[0.0, 0.0, 0.0, 0.0] for _ in range(taille)] for _ in range(taille)]
    for (boite, dedans), couleur in scene(taille):
        px0 = max(0, int(boite[0] / echelle))
        py0 = max(0, int(boite[1] / echelle))
        px1 = min(taille - 1, int(boite[2] / echelle) + 1)
        py1 = min(taille - 1, int(boite[3] / echelle) + 1)
        for py in range(py0, py1 + 1):
            for px in range(px0, px1 + 1):
                r = g = b = a = 0.0
                for sy in range(n):
                    y = (py + (sy + 0.5) / n) * echelle
                    for sx in range(n):
                        x = (px + (sx + 0.5) / n) * echelle
                        if dedans(x, y):
                            cr, cg, cb, ca = couleur(x, y)
                            r += cr * ca
                            g += cg * ca
                            b += cb * ca
                            a += ca
                if a == 0.0:
                    continue
                k = 1.0 / (n * n)
                r, g, b, a = r * k, g * k, b * k, a * k
                d = image[py][px]
                # Source over destination, premultiplied.
                d[0] = r + d[0] * (1 - a)
                d[1] = g + d[1] * (1 - a)
                d[2] = b + d[2] * (1 - a)
                d[3] = a + d[3] * (1 - a)
    lignes = []
    for ligne in image:
        octets = bytearray()
        for r, g, b, a in ligne:
            if a > 0:
                r, g, b = r / a, g / a, b / a
            octets += bytes(min(255, int(round(c * 255))) for c in (r, g, b, a))
        lignes.append(bytes(octets))
    return lignes


def png(taille, lignes):
    def bloc(type_bloc, donnees):
        return (struct.pack('>I', len(donnees)) + type_bloc + donnees
                + struct.pack('>I', zlib.crc32(type_bloc + donnees) & 0xFFFFFFFF))
    brut = b''.join(b'\x00' + ligne for ligne in lignes)
    return (b'\x89PNG\r\n\x1a\n'
            + bloc(b'IHDR', struct.pack('>IIBBBBB', taille, taille, 8, 6, 0, 0, 0))
            + bloc(b'IDAT', zlib.compress(brut, 9))
            + bloc(b'IEND', b''))


def bmp_icone(taille, lignes):
    """The DIB of an icon entry: header with doubled height, BGRA rows bottom
    up, then an all-clear AND mask (the alpha channel decides)."""
    entete = struct.pack('<IiiHHIIiiII', 40, taille, taille * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    couleurs = bytearray()
    for ligne in reversed(lignes):
        for i in range(0, len(ligne), 4):
            r, g, b, a = ligne[i:i + 4]
            couleurs += bytes((b, g, r, a))
    largeur_masque = ((taille + 31) // 32) * 4
    masque = bytes(largeur_masque * taille)
    return entete + bytes(couleurs) + masque


def main():
    images = []
    for taille in TAILLES:
        lignes = rend(taille)
        donnees_png = png(taille, lignes)
        with open(os.path.join(DOSSIER, 'icone-%d.png' % taille), 'wb') as f:
            f.write(donnees_png)
        images.append((taille, donnees_png if taille >= 256 else bmp_icone(taille, lignes)))

    entete = struct.pack('<HHH', 0, 1, len(images))
    repertoire = b''
    position = 6 + 16 * len(images)
    for taille, donnees in images:
        cote = 0 if taille >= 256 else taille
        repertoire += struct.pack('<BBBBHHII', cote, cote, 0, 0, 1, 32, len(donnees), position)
        position += len(donnees)
    with open(os.path.join(DOSSIER, 'quorvel.ico'), 'wb') as f:
        f.write(entete + repertoire + b''.join(d for _, d in images))


if __name__ == '__main__':
    main()
