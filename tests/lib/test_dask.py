"""The Dask example on a local cluster of worker processes that this test
starts and stops: one output file per input, each the filter's output.

Run with PYTHONPATH holding the built module and VEDOMIX_TRANSLIT naming the
filter; VEDOMIX_SOURCE_DIR is the source tree."""
import importlib.util
import os
import subprocess
import tempfile
import unittest

# Dask keeps its settings and its workers' files in folders of this test.
WORK = tempfile.TemporaryDirectory(prefix="vedomix-dask-")
os.environ["DASK_CONFIG"] = os.path.join(WORK.name, "config")
os.environ["DASK_TEMPORARY_DIRECTORY"] = os.path.join(WORK.name, "workers")

from dask.distributed import Client, LocalCluster  # noqa: E402

SOURCE_DIR = os.environ["VEDOMIX_SOURCE_DIR"]
FILTER = os.environ["VEDOMIX_TRANSLIT"]
found = importlib.util.spec_from_file_location(
    "translit_folder", os.path.join(SOURCE_DIR, "examples", "dask", "translit_folder.py")
)
example = importlib.util.module_from_spec(found)
found.loader.exec_module(example)

FILES = {
    "prose.txt": "Съешь же ещё этих мягких французских булок, да выпей чаю.\n" * 2000,
    "crlf.txt": "Щука\r\nЁж\r\nПодъезд без конца".encode().decode(),
    "empty.txt": "",
    "mixed.txt": "Latin and кириллица, 2024 😀\nУкраїна\n",
}
BROKEN = b"bad \xff\xfe byte \xd0\n"


class DaskExample(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster = LocalCluster(
            n_workers=3,
            threads_per_worker=1,
            processes=True,
            dashboard_address=None,
            local_directory=os.path.join(WORK.name, "workers"),
        )
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()
        WORK.cleanup()

    def test_folder_as_the_filter(self):
        in_dir = os.path.join(WORK.name, "in")
        os.makedirs(in_dir)
        for name, text in FILES.items():
            with open(os.path.join(in_dir, name), "w", encoding="utf-8", newline="") as f:
                f.write(text)
        with open(os.path.join(in_dir, "broken.txt"), "wb") as f:
            f.write(BROKEN)
        for system in ("Default Assignment", "icao-doc-9303"):
            with self.subTest(system=system):
                out_dir = os.path.join(WORK.name, "out-" + system.replace(" ", "-"))
                names = example.translate_folder(self.client, in_dir, out_dir, system)
                self.assertEqual(sorted(names), sorted(os.listdir(out_dir)))
                self.assertEqual(sorted(names), sorted(os.listdir(in_dir)))
                for name in names:
                    expected = subprocess.run(
                        [FILTER, "-t", system, "--encoding=utf-8", os.path.join(in_dir, name)],
                        stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL,
                        check=False,
                    ).stdout
                    with open(os.path.join(out_dir, name), "rb") as f:
                        self.assertEqual(f.read(), expected, name)

    def test_the_work_ran_on_several_workers(self):
        self.assertEqual(len(self.client.scheduler_info()["workers"]), 3)
        pids = set(self.client.run(os.getpid).values())
        self.assertEqual(len(pids), 3)
        self.assertNotIn(os.getpid(), pids)


if __name__ == "__main__":
    unittest.main()
