#!/bin/sh
# Renders the program's images from their drawings in resources/images/svg: the program's icon (16, 32 and
# 48 pixels), the menu images (16 pixels), the toolbar glyphs (32 pixels) and the pictures of the "About Life"
# dialog. The PNG files are kept in the repository, so building the program needs no renderer; run this after
# changing a drawing.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
cd "$(dirname "$0")/../resources/images"
mkdir -p program menu toolbar pictures
for size in 16 32 48; do
  rsvg-convert -w $size -h $size svg/program.svg -o "program/program-$size.png"
done
for name in new-user new-customer new-call new-service-contract new-worker change-user new-item cut copy paste; do
  rsvg-convert -w 16 -h 16 "svg/$name.svg" -o "menu/$name.png"
done
for name in add-record edit-record delete-record print export new-call new-customer new-item \
             new-service-contract new-worker; do
  rsvg-convert -w 32 -h 32 "svg/$name.svg" -o "toolbar/$name.png"
done
for n in 1 2 3 4 5; do
  rsvg-convert "svg/picture$n.svg" -o "pictures/picture$n.png"
done
