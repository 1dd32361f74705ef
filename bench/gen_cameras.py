#!/usr/bin/env python3
"""Writes N random cameras, nine numbers a line (position, target, up), from a fixed seed."""
import random
import sys

count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 2026)
out = sys.stdout
batch = []
for _ in range(count):
    p = [round(rng.uniform(-20, 20), 3) for _ in range(3)]
    t = [round(rng.uniform(-20, 20), 3) for _ in range(3)]
    u = [round(rng.uniform(-1, 1), 3) for _ in range(3)]
    batch.append(" ".join(map(str, p + t + u)))
    if len(batch) == 10_000:
        out.write("\n".join(batch) + "\n")
        batch.clear()
if batch:
    out.write("\n".join(batch) + "\n")
