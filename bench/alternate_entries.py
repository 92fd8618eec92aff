#!/usr/bin/env python3
"""Parts what bench/alternate_entries.sh measured: per benchmark and round,
the cost of an entry (1,000 entries' CPU time less 100 entries', over 900)
and what the connection paid once (the 100-entry run less 100 such
entries), for both builds; then the medians over the rounds of the new
build's ratio to the base's, and of the 1,000-entry runs' ratio.

Usage: alternate_entries.py TAG [OUT]
"""
import statistics
import sys

from alternate_runs import medians

tag = sys.argv[1]
out = sys.argv[2] if len(sys.argv) > 2 else 'runs'
res = {}
for m, _, cpu in medians(out, tag, r'-(\d+)-(\w+)-(base|new)-(\d+)\.json$'):
    r, name, t, n = int(m.group(1)), m.group(2), m.group(3), int(m.group(4))
    res.setdefault(name, {}).setdefault(r, {})[(t, n)] = cpu
for name, rounds in sorted(res.items()):
    print(name)
    entry = {'base': [], 'new': []}
    once = {'base': [], 'new': []}
    ratios, whole = [], []
    for r in sorted(rounds):
        v = rounds[r]
        if len(v) < 4:
            continue
        e = {t: (v[(t, 1000)] * 1000 - v[(t, 100)] * 100) / 900 for t in entry}
        o = {t: (v[(t, 100)] - e[t]) * 100 / 1000 for t in once}   # ms
        for t in entry:
            entry[t].append(e[t])
            once[t].append(o[t])
        ratios.append(e['new'] / e['base'])
        whole.append(v[('new', 1000)] / v[('base', 1000)])
        print(f"  round {r}: an entry {e['base']:5.0f} / {e['new']:5.0f} us ({ratios[-1]:.3f}); "
              f"once {o['base']:5.1f} / {o['new']:5.1f} ms; 1,000 entries {whole[-1]:.3f}")
    if ratios:
        print(f"  an entry: median of the rounds' ratios {statistics.median(ratios):.3f} "
              f"({min(ratios):.3f} to {max(ratios):.3f}); {statistics.median(entry['new']):.0f} against "
              f"{statistics.median(entry['base']):.0f} us")
        print(f"  once a connection: {statistics.median(once['new']):.1f} against "
              f"{statistics.median(once['base']):.1f} ms")
        print(f"  runs of 1,000 entries: {statistics.median(whole):.3f} ({min(whole):.3f} to {max(whole):.3f})")
