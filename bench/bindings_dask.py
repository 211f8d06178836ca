"""The Dask example on a local cluster against the filter on the same files,
one output file per input each. Prints "name: value" figures.
Usage: python3 bench/bindings_dask.py FILTER TEXT_FILE WORK_DIR [FILES] [WORKERS]
(PYTHONPATH holds the vedomix module; the cluster's start is not timed)."""
import importlib.util
import os
import subprocess
import sys
import time

if __name__ == "__main__" and len(sys.argv) > 3:
    # Dask's settings in the run's own folder, not the user's.
    os.environ["DASK_CONFIG"] = os.path.join(sys.argv[3], "dask-config")

import dask  # noqa: E402
from dask.distributed import Client, LocalCluster  # noqa: E402


def main():
    # The workers start by running this file again: only the parent measures.
    filter_path, text_file, work = sys.argv[1:4]
    files = int(sys.argv[4]) if len(sys.argv) > 4 else 40
    workers = int(sys.argv[5]) if len(sys.argv) > 5 else min(8, len(os.sched_getaffinity(0)))
    dask.config.set({"temporary-directory": os.path.join(work, "dask-workers")})

    here = os.path.dirname(os.path.abspath(__file__))
    found = importlib.util.spec_from_file_location(
        "translit_folder", os.path.join(here, "..", "examples", "dask", "translit_folder.py"))
    example = importlib.util.module_from_spec(found)
    found.loader.exec_module(example)

    with open(text_file, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    in_dir = os.path.join(work, "dask-in")
    os.makedirs(in_dir)
    per_file = len(lines) // files
    for i in range(files):
        with open(os.path.join(in_dir, f"part-{i:03}.txt"), "w", encoding="utf-8") as f:
            f.writelines(lines[i * per_file:(i + 1) * per_file])
    total = sum(os.path.getsize(os.path.join(in_dir, n)) for n in os.listdir(in_dir))
    mb = total / (1024 * 1024)


    def best(runs, call):
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            call()
            times.append(time.perf_counter() - start)
        return min(times)


    def run_filter():
        out_dir = os.path.join(work, "filter-out")
        os.makedirs(out_dir, exist_ok=True)
        for name in sorted(os.listdir(in_dir)):
            subprocess.run([filter_path, "-t", "icao-doc-9303", "--encoding=utf-8", "-o",
                            os.path.join(out_dir, name), os.path.join(in_dir, name)],
                           check=False, stderr=subprocess.DEVNULL)


    filter_s = best(3, run_filter)
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      dashboard_address=None,
                      local_directory=os.path.join(work, "dask-workers")) as cluster, \
            Client(cluster) as client:
        dask_s = best(3, lambda: example.translate_folder(
            client, in_dir, os.path.join(work, "dask-out"), "icao-doc-9303"))
    print(f"dask_local_{workers}_workers_vs_filter_{int(mb)}MB_{files}_files: {dask_s / filter_s:.2f}")
    print(f"dask_local_{workers}_workers_vs_filter_{int(mb)}MB_{files}_files_ms: "
          f"{dask_s * 1000:.1f} vs {filter_s * 1000:.1f}")
    print(f"dask_local_{workers}_workers_MB_per_s: {mb / dask_s:.1f}")
    print(f"filter_per_file_MB_per_s: {mb / filter_s:.1f}")


if __name__ == "__main__":
    main()
