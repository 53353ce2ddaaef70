#!/bin/sh
# Makes the icon files in ico/ with ImageMagick: a transparent drawing at
# 16, 32, 48 and 256 pixels (ImageMagick writes the three small ones as
# 32-bit bitmaps and the large one as PNG), and one of a 16-colour picture,
# whose 4-bit entries the program leaves to Qt's reader.
#     ico.sh   (run from this folder; needs imagemagick)
set -eu
cd ico
convert -size 256x256 xc:none -fill 'rgba(255,40,0,1)' -draw 'circle 128,128 128,20' \
    -fill 'rgba(0,80,255,0.5)' -draw 'rectangle 20,20 160,110' \
    -define icon:auto-resize=256,48,32,16 imagemagick-alpha.ico
convert -seed 7 -size 32x32 plasma:fractal -colors 16 -define icon:auto-resize=32,16 imagemagick-16-couleurs.ico
