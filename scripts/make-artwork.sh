#!/usr/bin/env bash
# Draws the program's pictures into res/ (24-bit BMP, the names the program loads).
# Needs Debian's imagemagick and fonts-dejavu-core.  The pictures are committed; run this
# only to change them.
set -euo pipefail
cd "$(dirname "$0")/../res"
IM=/usr/bin/convert
FONT=DejaVu-Sans-Bold
bmp() { "$IM" "$@" -type TrueColor "BMP3:${@: -1}"; }

# Logo: a chip outline with the name.
"$IM" -size 120x50 gradient:'#1d3f7a'-'#0d2450' \
  -fill none -stroke '#9fc3ff' -strokewidth 2 -draw "roundrectangle 6,10 34,40 3,3" \
  -stroke '#9fc3ff' -strokewidth 2 \
  -draw "line 2,16 6,16" -draw "line 2,25 6,25" -draw "line 2,34 6,34" \
  -draw "line 34,16 38,16" -draw "line 34,25 38,25" -draw "line 34,34 38,34" \
  -stroke none -fill white -font $FONT -pointsize 17 -annotate +44+24 'Tav' \
  -fill '#9fc3ff' -pointsize 12 -annotate +44+40 'Writer' \
  -type TrueColor "BMP3:Tav logo 120x50.bmp"

result() {  # name text top bottom
  "$IM" -size 165x60 gradient:"$3"-"$4" \
    -fill none -stroke 'rgba(255,255,255,0.55)' -strokewidth 2 -draw "roundrectangle 3,3 161,56 8,8" \
    -stroke none -fill white -font $FONT -pointsize 30 -gravity center -annotate +0+0 "$2" \
    -type TrueColor "BMP3:$1"
}
result "Pass 165x60.bmp" PASS '#36b04a' '#17702a'
result "Fail 165x60.bmp" FAIL '#e0463c' '#94201a'
result "Busy 165x60.bmp" BUSY '#f2b233' '#b87812'

"$IM" -size 108x48 gradient:'#5a6b82'-'#2d3a4d' \
  -fill none -stroke '#c9d6e8' -strokewidth 1 -draw "roundrectangle 2,2 105,45 5,5" \
  -stroke none -fill white -font $FONT -pointsize 11 -gravity center -annotate +0+0 'CONFIGURATION' \
  -type TrueColor "BMP3:Config 108x48.bmp"

writer() {  # name label body
  "$IM" -size 120x80 xc:'#e9edf3' \
    -fill "$3" -stroke '#222' -strokewidth 1 -draw "roundrectangle 8,14 112,72 6,6" \
    -fill '#111' -draw "rectangle 34,22 86,46" \
    -fill '#cfd6df' -draw "rectangle 38,26 82,42" \
    -fill '#2b2b2b' -draw "rectangle 26,52 94,64" \
    -fill '#3ad14f' -stroke none -draw "circle 18,24 21,24" \
    -fill '#e33' -draw "circle 102,24 105,24" \
    -fill '#222' -font $FONT -pointsize 10 -gravity north -annotate +0+1 "$2" \
    -type TrueColor "BMP3:$1"
}
writer "WriterPhto.bmp" 'Tav Writer' '#d8dde6'
writer "ZavazEduvadPhoto.bmp" 'Tav Writer Pro' '#c8d8c0'

"$IM" -size 24x24 xc:'#c0392b' -stroke white -strokewidth 3 \
  -draw "line 7,7 17,17" -draw "line 17,7 7,17" \
  -type TrueColor "BMP3:iwter_Close.bmp"

# Dialog backgrounds, stretched over the whole dialog: soft top-to-bottom gradients.
back() {  # name top bottom
  "$IM" -size 96x72 gradient:"$2"-"$3" -type TrueColor "BMP3:$1"
}
back "Project back.bmp" '#eef2f8' '#d3dcea'
back "Read back.bmp" '#f1f4f0' '#d6dfd3'
# The neutral result picture is drawn by make-ready.py, the OK buttons' check mark by
# make-ok.py (no ImageMagick text needed).
