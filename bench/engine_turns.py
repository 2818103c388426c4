#!/usr/bin/env python3
"""Runs engine_bench for several builds in turn and prints each benchmark's median MB/s.

    bench/engine_turns.py ROUNDS CPU FILTER BYTES ENGINE_BENCH [ENGINE_BENCH...]

Each round runs every build once (in reversed order every other round) with
--benchmark_filter=FILTER --benchmark_repetitions=3 --benchmark_min_time=0.1, pinned with
taskset -c CPU, on corpora of BYTES bytes (MORVANTEL_BENCH_BYTES), so that a change in the
machine's load falls on all builds alike. It prints, for every benchmark that all builds have, the
median of all repetitions of each build, the ratio of each later build to the first, and the
spread of the first two builds' samples (smallest and largest over the median). With
TURNS_RAW=FILE it also writes every sample of every build, as JSON, for tables of their own.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    rounds, cpu, pattern, size = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    builds = sys.argv[5:]
    samples = {build: {} for build in builds}
    env = dict(os.environ, MORVANTEL_BENCH_BYTES=size)
    for round_ in range(rounds):
        for build in builds if round_ % 2 == 0 else builds[::-1]:
            with tempfile.NamedTemporaryFile(suffix=".json") as out:
                subprocess.run(["taskset", "-c", cpu, build, "--benchmark_filter=" + pattern,
                                "--benchmark_repetitions=3", "--benchmark_min_time=0.1",
                                "--benchmark_out=" + out.name, "--benchmark_out_format=json"],
                               env=env, stdout=subprocess.DEVNULL, check=True)
                for run in json.load(open(out.name))["benchmarks"]:
                    if run.get("run_type") != "iteration":
                        continue
                    name = run["run_name"].replace("/real_time", "")
                    samples[build].setdefault(name, []).append(run["bytes_per_second"] / 1e6)
    if "TURNS_RAW" in os.environ:
        with open(os.environ["TURNS_RAW"], "w") as raw:
            json.dump(samples, raw)
    names = [name for name in samples[builds[-1]] if all(name in samples[b] for b in builds)]
    header = "%-48s" % "benchmark" + "".join("%10s" % ("MB/s %d" % i) for i in range(len(builds)))
    print(header + "".join("%9s" % ("x0 #%d" % i) for i in range(1, len(builds))) + "  spread")
    for name in names:
        medians = [statistics.median(samples[b][name]) for b in builds]
        spread = " ".join("%.2f-%.2f" % (min(samples[b][name]) / m, max(samples[b][name]) / m)
                          for b, m in list(zip(builds, medians))[:2])
        print("%-48s" % name + "".join("%10.0f" % m for m in medians) +
              "".join("%9.3f" % (m / medians[0]) for m in medians[1:]) + "  " + spread)
    return 0


if __name__ == "__main__":
    sys.exit(main())
