#!/usr/bin/env python3
"""Writes a narration to export, as users' files come: pictures written byte
by byte from the PNG rules or made by other programs, comments in UTF-8 and
in Windows-1252 with CR LF, a name that is not UTF-8, names with characters
that mean something in a link, a missing picture and one that cannot be
decoded.

    fixture.py FOLDER IMAGES

IMAGES is tests/images (its JPEG was written by cjpeg, its PNG by
ImageMagick). The narration is FOLDER/Voyage en mer.narration.
"""

import os
import shutil
import struct
import sys
import zlib


def png_moities(chemin, largeur, hauteur, gauche, droite):
    """An opaque RGB PNG, its left half one colour and its right half another."""
    ligne = b"\x00" + bytes(gauche) * (largeur // 2) + bytes(droite) * (largeur - largeur // 2)
    donnees = zlib.compress(ligne * hauteur, 6)

    def morceau(genre, contenu):
        return struct.pack(">I", len(contenu)) + genre + contenu + struct.pack(">I", zlib.crc32(genre + contenu))

    with open(chemin, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(morceau(b"IHDR", struct.pack(">IIBBBBB", largeur, hauteur, 8, 2, 0, 0, 0)))
        f.write(morceau(b"IDAT", donnees))
        f.write(morceau(b"IEND", b""))


def ecris(chemin, octets):
    with open(chemin, "wb") as f:
        f.write(octets)


def main():
    dossier, images = sys.argv[1].encode(), sys.argv[2].encode()
    os.makedirs(dossier, exist_ok=True)
    j = lambda nom: os.path.join(dossier, nom)

    # 1: larger than the exported size, red | blue; a Windows-1252 comment
    # with markup characters, bold 20 pt red on yellow.
    png_moities(j(b"vue un.png"), 3000, 1500, (220, 20, 20), (20, 40, 220))
    ecris(j(b"vue un.png.txt"), "Café crème à l'aube\r\n<b>100 % & \"rien\"</b>\r\n".encode("cp1252"))
    ecris(j(b"vue un.png.format"), b"20\r\nGras\r\n255\r\n65535\r\n")
    # 2: a JPEG by cjpeg under a name with #, % and ?; a UTF-8 comment.
    shutil.copyfile(os.path.join(images, b"jpeg-progressif.jpg"), j(b"a#b%c?.jpg"))
    ecris(j(b"a#b%c?.jpg.txt"), "Été «à la mer»\nsur deux lignes".encode("utf-8"))
    # 3: missing.
    # 4: not a picture.
    ecris(j(b"casse.jpg"), b"pas une image")
    ecris(j(b"casse.jpg.txt"), "Le commentaire reste.".encode("utf-8"))
    # 5: ImageMagick's red, under a name that is not UTF-8; white italic
    # 14 pt on navy.
    shutil.copyfile(os.path.join(images, b"png-imagemagick-rouge.png"), j(b"\xe9t\xe9 rouge.png"))
    ecris(j(b"\xe9t\xe9 rouge.png.txt"), "Rouge vif".encode("utf-8"))
    ecris(j(b"\xe9t\xe9 rouge.png.format"), b"14\r\nitalique\r\n16777215\r\n8388608\r\n")

    noms = [b"vue un.png", b"a#b%c?.jpg", b"absente.jpg", b"casse.jpg", b"\xe9t\xe9 rouge.png"]
    ecris(j(b"Voyage en mer.narration"), b"".join(n + b"\r\n" for n in noms))


if __name__ == "__main__":
    main()
