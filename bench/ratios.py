#!/usr/bin/env python3
"""Prints every figure of the benchmark JSON files given as arguments: the ratio of subject to
reference with both values. Figures follow the names of BenchSupport.h."""
import json
import sys

# Every figure the benchmarks are meant to give, in order; one not measured yet is listed as such.
FIGURES = [
    ("kdf", "key derivation, 100,000 rounds"),
    ("fields_cbc", "field cipher, CBC text"),
    ("fields_ecb", "field cipher, ECB raw"),
    ("open_blob", "opening, blob form (first open)"),
    ("open_xml", "opening, XML form"),
    ("search", "search: each keystroke's handling in the main window against the model filter"),
    ("memory", "memory: peak resident size with the vault shown against its decrypted text"),
    ("export", "export"),
    ("group_refill", "group selection: site-list refill against the group filter"),
    ("memory_open", "memory: peak resident size of the open alone against its decrypted text"),
]


def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
    return run["cpu_time"] * scale


def main():
    runs = []
    for path in sys.argv[1:]:
        with open(path) as f:
            runs += [r for r in json.load(f)["benchmarks"] if r.get("run_type", "iteration") == "iteration"]
    by_figure = {}
    for run in runs:
        parts = run["name"].split("/")
        if len(parts) >= 3:
            by_figure.setdefault(parts[0], {})[parts[1]] = run
    known = [name for name, _ in FIGURES]
    figures = FIGURES + [(name, name) for name in sorted(by_figure) if name not in known]
    failed = False
    for name, title in figures:
        roles = by_figure.get(name, {})
        if "counters" in roles:
            run = roles["counters"]
            subject, reference = run.get("subject", 0), run.get("reference", 0)
            ratio = subject / reference if reference else float("nan")
            extra = "".join(f", {k} {v / 1e6:.1f} MB" for k, v in run.items() if k == "resident")
            print(f"{title}: {ratio:.2f}x  ({subject / 1e6:.1f} MB against {reference / 1e6:.1f} MB{extra})")
        elif "subject" in roles and "reference" in roles:
            subject, reference = seconds(roles["subject"]), seconds(roles["reference"])
            print(f"{title}: {subject / reference:.2f}x  ({subject * 1e3:.2f} ms {roles['subject']['name'].split('/', 2)[2]}"
                  f" against {reference * 1e3:.2f} ms {roles['reference']['name'].split('/', 2)[2]})")
        else:
            print(f"{title}: not measured in this build")
        if any(r.get("error_occurred") for r in roles.values()):
            print(f"  error: {[r.get('error_message') for r in roles.values() if r.get('error_occurred')]}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
