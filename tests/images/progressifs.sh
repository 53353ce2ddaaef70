#!/bin/sh
# Makes the progressive JPEG files in progressifs/ with other programs than
# ours: cjpeg (libjpeg-turbo-progs) and ImageMagick's convert. The picture is
# 5120 x 320, so that the 640-pixel-wide image area draws it at exactly an
# eighth of each side; it has gradients, hard-edged coloured bars and a band
# of fine checks, so that missing detail or colour shows.
#     progressifs.sh   (run from this folder)
set -eu
source=$(mktemp --suffix=.ppm)
trap 'rm -f "$source"' EXIT
python3 - >"$source" <<'PY'
import math, sys
L, H = 5120, 320
lignes = []
for y in range(H):
    ligne = bytearray()
    for x in range(L):
        r, g = x * 255 // L, y * 255 // H
        b = 128 + int(60 * math.sin(x / 97.0) * math.cos(y / 53.0))
        if (x // 160) % 4 == 1 and 40 < y < 280:
            r, g, b = 230, 30, 40
        elif (x // 160) % 4 == 3 and (y // 80) % 2 == 0:
            r, g, b = 20, 40, 220
        if 150 < y < 170 and (x // 3 + y // 3) % 2 == 0:
            r, g, b = 255 - r, 255 - g, 255 - b
        ligne += bytes((r, g, b))
    lignes.append(bytes(ligne))
sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (L, H) + b"".join(lignes))
PY
cjpeg -progressive -sample 2x2 -restart 1 -quality 75 "$source" >progressifs/cjpeg-420-reprises.jpg
cjpeg -progressive -sample 2x1 -quality 75 "$source" >progressifs/cjpeg-422.jpg
cjpeg -progressive -grayscale -quality 75 "$source" >progressifs/cjpeg-gris.jpg
cjpeg -sample 2x2 -quality 75 "$source" >progressifs/cjpeg-sequentiel.jpg
convert "$source" -interlace Plane -sampling-factor 4:2:0 -quality 75 progressifs/convert-420.jpg
convert "$source" -interlace Plane -sampling-factor 4:4:4 -quality 75 progressifs/convert-444.jpg
