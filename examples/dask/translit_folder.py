#!/usr/bin/env python3
"""Transliterates every text file of a folder on a Dask cluster, writing one
output file of the same name per input.

    python3 translit_folder.py IN_DIR OUT_DIR [--system NAME] [--scheduler ADDRESS]

Without --scheduler it starts a local cluster of worker processes on this
machine; with it, the same code runs on any cluster whose workers can import
vedomix and read IN_DIR and write OUT_DIR (a shared or network file system,
or an fsspec URL such as s3:// with its package installed).
"""
import argparse
import os
import sys

import dask.bag as db
from dask.distributed import Client, LocalCluster

import vedomix


def translate_partition(lines, system):
    # A partition is one whole file: translated in one call, so the rules see
    # whole words across its lines and the text crosses into C++ once.
    return [vedomix.translate("".join(lines), system=system)]


def translate_folder(client, in_dir, out_dir, system=vedomix.DEFAULT):
    """Translates the files of in_dir into out_dir on the client's cluster;
    returns the names of the files it wrote."""
    names = sorted(
        name for name in os.listdir(in_dir) if os.path.isfile(os.path.join(in_dir, name))
    )
    if not names:
        return []
    os.makedirs(out_dir, exist_ok=True)
    # blocksize=None: one partition per file, so one output file per input.
    # Malformed UTF-8 becomes U+FFFD, as the filter writes it; line ends are
    # kept as they are (linedelimiter="" reads without newline translation).
    bag = db.read_text(
        [os.path.join(in_dir, name) for name in names],
        blocksize=None,
        linedelimiter="",
        encoding="utf-8",
        errors="replace",
    )
    translated = bag.map_partitions(translate_partition, system)
    # Each partition is a single element, written without a line end of its
    # own: the text keeps the ones it had.
    client.compute(
        translated.to_textfiles(
            [os.path.join(out_dir, name) for name in names], encoding="utf-8", compute=False
        ),
        sync=True,
    )
    return names


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("in_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--system", default=vedomix.DEFAULT, help="a table or system of vedomix.systems()")
    parser.add_argument("--scheduler", help="the address of a running scheduler (tcp://HOST:8786)")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1,
                        help="worker processes of the local cluster")
    args = parser.parse_args(argv)
    if args.scheduler:
        with Client(args.scheduler) as client:
            names = translate_folder(client, args.in_dir, args.out_dir, args.system)
    else:
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            names = translate_folder(client, args.in_dir, args.out_dir, args.system)
    print(f"{len(names)} file(s) written to {args.out_dir}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
