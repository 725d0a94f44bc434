#!/usr/bin/env bash
# Renders the hicolor PNG icons from kestrune.svg (needs rsvg-convert, package librsvg2-bin). The PNGs
# are kept in the tree so the build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" kestrune.svg -o "${size}x${size}/kestrune.png"
done
