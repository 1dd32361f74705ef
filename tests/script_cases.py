"""Runs a test script's plain functions as unittest cases, so that one case can be picked.

Each function takes the folder it may write in (a fresh one, inside this run's own temporary
folder) and reports what is wrong through `check`. A script's own arguments come first; what
follows `--` goes to unittest, so that

    python3 tests/render/render_test.py build/ovix-cli -- -k deadline

runs only the cases whose names hold "deadline". The folder of a failed run is kept and named."""
import os
import shutil
import sys
import tempfile
import types
import unittest

failures = []


def check(condition, text):
    """Records a failure of the case that runs now and goes on, so that one run reports them all."""
    if not condition:
        failures.append(text)
    return condition


def script_arguments():
    """The script's own arguments: those before `--`."""
    return sys.argv[:sys.argv.index("--")] if "--" in sys.argv else sys.argv


def run(cases, prefix):
    """Runs CASES (functions of one folder) as the unittest cases of one class; exits with its status."""
    root = tempfile.mkdtemp(prefix=prefix)

    class Cases(unittest.TestCase):
        pass

    def method(case):
        def test(self):
            work = os.path.join(root, case.__name__)
            os.makedirs(work)
            before = len(failures)
            case(work)
            self.assertEqual(failures[before:], [], f"pictures and files kept in {work}")
        return test

    for case in cases:
        setattr(Cases, case.__name__ if case.__name__.startswith("test") else "test_" + case.__name__,
                method(case))
    module = types.ModuleType(os.path.splitext(os.path.basename(sys.argv[0]))[0])
    Cases.__qualname__ = Cases.__name__ = "Cases"
    Cases.__module__ = module.__name__
    module.Cases = Cases
    extra = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    result = unittest.main(module=module, argv=[sys.argv[0], "-v"] + extra, exit=False).result
    passed = result.wasSuccessful()
    if passed:
        shutil.rmtree(root, ignore_errors=True)
    sys.exit(0 if passed else 1)
