#!/usr/bin/env python3
"""Prints every figure of the benchmark JSON files given as arguments: the ratio of subject to
reference with both values, the goal beside it where the figure has one and whether it is met, and a
closing line naming the figures that miss their goal. Figures follow the names of BenchSupport.h.
A file that is missing, empty or not JSON (a program whose filter matched nothing) is reported and
skipped."""
import json
import math
import sys

# Every figure the benchmarks are meant to give, in order, with its goal (the largest ratio that
# meets it) or None; one not measured in this run is listed as such.
FIGURES = [
    ("open_blob", "opening, blob form, first open, against Crypto++ AES over every field", 3.0),
    ("open_xml", "opening, XML form, against Crypto++ AES over every field", 4.0),
    ("export", "export (SerialiseVault) against Crypto++ AES of every field", 4.0),
    ("export_verify", "verification of an encrypted export (read back, parse, compare) against the export itself", None),
    ("export_verify_open", "verification of an encrypted export against one open of the same file", 1.0),
    ("memory", "peak resident size with the vault shown against its decrypted text", 8.0),
    ("fields_cbc", "field cipher, CBC text, against Crypto++", 1.3),
    ("fields_ecb", "field cipher, ECB raw, against Crypto++", 1.3),
    ("kdf", "key derivation, 100,000 rounds, against OpenSSL", 0.4),
    ("search", "one keystroke over the vault against a plain scan of the folded texts", 2.0),
    ("search_index", "folding the vault once for search (index build) against one plain scan", None),
    ("search_window", "the search field's handling of each keystroke against the index search", None),
    ("group_refill", "site-list refill for a selected group against the group filter", None),
    ("memory_open", "peak resident size of the open alone against its decrypted text", None),
    ("fields_cbc_raw", "field cipher, CBC raw bytes, against Crypto++", None),
    ("report", "security report over the vault against zxcvbn over the same passwords alone", None),
]


def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
    return run["cpu_time"] * scale


def read_runs(path):
    """The iteration runs of one JSON file; an empty list (with a note) when it holds none."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError as error:
        print(f"({path}: not read: {error.strerror})")
        return []
    if not text.strip():
        print(f"({path}: empty, no benchmark ran)")
        return []
    try:
        benchmarks = json.loads(text).get("benchmarks", [])
    except (ValueError, AttributeError):
        print(f"({path}: not a benchmark result)")
        return []
    return [r for r in benchmarks if r.get("run_type", "iteration") == "iteration"]


def describe(roles):
    """The ratio of a figure and the text of its values, or (None, reason)."""
    if "counters" in roles:
        run = roles["counters"]
        subject, reference = run.get("subject", 0), run.get("reference", 0)
        ratio = subject / reference if reference else math.nan
        extra = f", resident after {run['resident'] / 1e6:.1f} MB" if "resident" in run else ""
        return ratio, f"{subject / 1e6:.1f} MB against {reference / 1e6:.1f} MB{extra}"
    if "subject" in roles and "reference" in roles:
        subject, reference = roles["subject"], roles["reference"]
        ratio = seconds(subject) / seconds(reference) if seconds(reference) else math.nan
        return ratio, (f"{seconds(subject) * 1e3:.3f} ms {subject['name'].split('/', 2)[2]}"
                       f" against {seconds(reference) * 1e3:.3f} ms {reference['name'].split('/', 2)[2]}")
    return None, "not measured in this run"


def main():
    runs = []
    for path in sys.argv[1:]:
        runs += read_runs(path)
    # With --benchmark_repetitions a benchmark runs several times: the fastest run stands for a time (on
    # a shared machine the others carry time lost to other processes), the first for the counters.
    by_figure = {}
    for run in runs:
        parts = run.get("name", "").split("/")
        if len(parts) >= 3:
            roles = by_figure.setdefault(parts[0], {})
            kept = roles.get(parts[1])
            if kept is None or (parts[1] != "counters" and seconds(run) < seconds(kept)):
                roles[parts[1]] = run
    known = [name for name, _, _ in FIGURES]
    figures = FIGURES + [(name, name, None) for name in sorted(by_figure) if name not in known]

    missed, unmeasured, failed = [], [], False
    for name, title, goal in figures:
        roles = by_figure.get(name, {})
        ratio, values = describe(roles)
        errors = [r.get("error_message", "") for r in roles.values() if r.get("error_occurred")]
        if goal is None:
            verdict = ""
        elif errors or ratio is None or math.isnan(ratio):
            verdict = f"  [goal <= {goal:g}x: not measured]"
            unmeasured.append(name)
        elif ratio <= goal:
            verdict = f"  [goal <= {goal:g}x: met]"
        else:
            verdict = f"  [goal <= {goal:g}x: MISSED]"
            missed.append(name)
        shown = f"{ratio:.2f}x  ({values})" if ratio is not None else values
        print(f"{name}: {title}: {shown}{verdict}")
        if errors:
            print(f"  error: {errors}")
            failed = True

    print()
    print("Rows missing their goal: " + (", ".join(missed) if missed else "none"))
    if unmeasured:
        print("Rows with a goal not measured in this run: " + ", ".join(unmeasured))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
