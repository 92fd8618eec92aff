#!/usr/bin/env python3
"""Prints the rounds of bench/alternate.sh and the median of their ratios.

Usage: alternate_summary.py TAG [OUT]
"""
import statistics
import sys

from alternate_runs import medians

tag = sys.argv[1]
out = sys.argv[2] if len(sys.argv) > 2 else 'runs'
res = {}
for m, run, cpu in medians(out, tag, r'-(\d+)-(base|new)\.json$'):
    r, t = int(m.group(1)), m.group(2)
    res.setdefault(run.split('/')[1], {}).setdefault(r, {})[t] = cpu
for name, rounds in res.items():
    print(name)
    whole = [r for r in sorted(rounds) if len(rounds[r]) == 2]
    for r in whole:
        v = rounds[r]
        print(f"  round {r}: base {v['base']:7.0f}  new {v['new']:7.0f}  cpu {v['new'] / v['base']:.3f}")
    if whole:
        ratios = [rounds[r]['new'] / rounds[r]['base'] for r in whole]
        base = statistics.median(rounds[r]['base'] for r in whole)
        new = statistics.median(rounds[r]['new'] for r in whole)
        print(f"  median of the rounds' ratios {statistics.median(ratios):.3f} "
              f"({min(ratios):.3f} to {max(ratios):.3f}); medians {new:.0f} against {base:.0f} us")
