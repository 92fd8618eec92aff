"""The runs bench/alternate.sh and bench/alternate_entries.sh leave."""
import glob
import json
import re


def medians(out, tag, pattern):
    """Yields (match of pattern in the file's name, benchmark's run name,
    median CPU time in µs) for each finished run of TAG in OUT."""
    for f in sorted(glob.glob(f'{out}/{tag}-*.json')):
        m = re.search(pattern, f)
        if not m:
            continue
        try:
            d = json.load(open(f))
        except ValueError:
            continue  # a run still writing
        for b in d['benchmarks']:
            if b.get('aggregate_name') == 'median':
                yield m, b['run_name'], b['cpu_time']
