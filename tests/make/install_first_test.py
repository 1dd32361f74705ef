"""make test installs every Debian package it needs before the long build, and apt waits for a
dpkg lock that another package manager holds instead of failing: read from `make -n`."""
import subprocess
import sys

source = sys.argv[1]
plan = subprocess.run(["make", "-n", "-C", source, "test", "BUILD=build-plan"], check=True,
                      capture_output=True, text=True).stdout.splitlines()
failures = []
installs = [i for i, line in enumerate(plan) if "apt-get" in line]
builds = [i for i, line in enumerate(plan) if line.startswith("cmake --build")]
if not installs or not builds:
    failures.append(f"no install or no build in the plan: {plan}")
else:
    # The packaging tools (lintian) are among the packages installed before the first build.
    before = " ".join(plan[i] for i in installs if i < builds[0])
    for package in ("lintian", "dpkg-dev", "qt6-base-dev", "xvfb"):
        if f" {package} " not in before:
            failures.append(f"{package} is not installed before the first build")
    if any(i > builds[0] for i in installs):
        failures.append("packages are still installed after the build started")
for i in installs:
    for call in plan[i].split("apt-get")[1:]:
        if not call.startswith(" -o DPkg::Lock::Timeout="):
            failures.append(f"an apt-get that does not wait for the lock: apt-get{call[:60]}")
    if "waiting for it" not in plan[i]:
        failures.append("no message while waiting for the lock")
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
