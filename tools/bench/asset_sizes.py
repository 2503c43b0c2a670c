#!/usr/bin/env python3
"""Prints the Brotli size of the page's embedded files: the frame every first load needs
(index.html and the entry script and style) and the whole table.

    tools/bench/asset_sizes.py [build/generated/asset_table.cpp]
"""
import re
import sys

path = sys.argv[1] if len(sys.argv) > 1 else "build/generated/asset_table.cpp"
entries = re.findall(r'\{"([^"]+)", \{kAsset\d+, (\d+)\}, (\d+)\}', open(path, encoding="utf-8").read())
if not entries:
    sys.exit(f"no asset entries in {path}")
frame = [(p, int(br)) for p, br, _ in entries if p == "/index.html" or re.fullmatch(r"/assets/index-[^/]+\.(js|css)", p)]
print(f"frame: {sum(br for _, br in frame):,} bytes Brotli ({', '.join(p for p, _ in frame)})")
print(f"all {len(entries)} files: {sum(int(br) for _, br, _ in entries):,} bytes Brotli, "
      f"{sum(int(raw) for _, _, raw in entries):,} bytes raw")
