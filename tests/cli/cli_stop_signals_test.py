#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""tarnwell-cli clone and bench under stop signals, a closed output and a kill, on lab drives whose
links are slowed so that a clone lasts long enough to be interrupted.

A clone stopped (SIGINT, two SIGINTs a few milliseconds apart, SIGTERM, SIGHUP), failed (a write
fault) or killed (SIGKILL at a seeded random moment) leaves a target that neither `sgdisk -v` nor
`sfdisk -d` shows with a valid table, and says so truthfully; a clone whose output is a closed pipe
or a full device runs to its end and says that it succeeded. A benchmark that gets SIGHUP or SIGKILL
or writes into a closed pipe leaves no test file, no shared-memory block and no child running.
Also --json and --verify of the clone.

Usage: cli_stop_signals_test.py TARNWELL_CLI SGDISK SFDISK FAKE_DISKSPD
"""
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

cli, sgdisk, sfdisk, fake = sys.argv[1:5]
MiB = 1 << 20
failures = []


def fail(text):
    print("FAIL: " + text)
    failures.append(text)


def run_tool(*args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout


tmp = tempfile.mkdtemp()
env = dict(os.environ, LANG="C.UTF-8")


def write_lab(name, drives, extra=""):
    path = os.path.join(tmp, name)
    with open(path, "w") as f:
        f.write('{ %s "drives": [ %s ] }' % (extra, ", ".join(drives)))
    return path


# Drive 0: a GPT source of 32 MiB with one 28 MiB partition of random data; drive 1: the target of
# the same size, with an old layout of its own; drive 2: a target with a write fault half-way. Every
# link at 50 MB/s: a clone takes about 0.6 s.
RATE = 50 * 1000 * 1000
SIZE = 32 * MiB
PART_MIB = 28
drives = [
    '{ "number": %d, "bus": "sata", "image": "d%d.img", "sizeBytes": %d, "throughputBytesPerSecond": %d%s }'
    % (n, n, SIZE, RATE, ', "faults": { "writeErrorSectors": [ 30000 ] }' if n == 2 else "")
    for n in range(3)
]
lab = write_lab("lab.json", drives)
for n in range(3):
    with open(os.path.join(tmp, "d%d.img" % n), "wb") as f:
        f.truncate(SIZE)
src = os.path.join(tmp, "d0.img")
run_tool(sgdisk, "-o", "-n", "1:2048:+%dM" % PART_MIB, src)
with open(src, "r+b") as f:
    f.seek(MiB)
    f.write(os.urandom(PART_MIB * MiB))
LAST = 2048 + PART_MIB * 2048 - 1


def reset_target(n=1):
    image = os.path.join(tmp, "d%d.img" % n)
    with open(image, "r+b") as f:
        f.truncate(0)
        f.truncate(SIZE)
    run_tool(sgdisk, "-o", "-n", "1:2048:+8M", "-n", "2:0:+8M", image)
    return image


def has_valid_table(image):
    gpt = run_tool(sgdisk, "-v", image)
    mbr = subprocess.run([sfdisk, "-d", image], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    gpt_valid = "No problems found" in gpt and "Creating new GPT entries" not in gpt
    return gpt_valid or mbr.returncode == 0, gpt + mbr.stdout + mbr.stderr


def finished_clone(image):
    valid, text = has_valid_table(image)
    with open(src, "rb") as a, open(image, "rb") as b:
        a.seek(2048 * 512)
        b.seek(2048 * 512)
        equal = a.read((LAST - 2048 + 1) * 512) == b.read((LAST - 2048 + 1) * 512)
    return valid and equal, text


def start_clone(*extra, target=1, stdout=None):
    out = open(os.path.join(tmp, "clone.out"), "w") if stdout is None else stdout
    err = open(os.path.join(tmp, "clone.err"), "w")
    args = [cli, "--lab", lab] + list(extra[:1] if extra and extra[0] == "--json" else [])
    args += ["clone", "--source", "0", "--target", str(target), "--mode", "whole", "--yes"]
    args += [a for a in extra if a != "--json"]
    return subprocess.Popen(args, stdout=out, stderr=err, env=env)


def text_of(name):
    with open(os.path.join(tmp, name)) as f:
        return f.read()


def wait_for_progress(proc, name="clone.out", line="cloned 10%"):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and proc.poll() is None:
        if line in text_of(name):
            return True
        time.sleep(0.005)
    return False


def check_unfinished(case, code, image):
    if code != 4:
        fail("%s: exit %s, expected 4 (a negative code is death by a signal)" % (case, code))
    valid, text = has_valid_table(image)
    if valid:
        fail("%s: the target shows a valid table over an unfinished clone:\n%s" % (case, text))


# Stops: one signal, two SIGINTs 5 ms apart, SIGTERM, SIGHUP (treated as SIGTERM).
for case, signals in [
    ("SIGINT", [signal.SIGINT]),
    ("two SIGINTs", [signal.SIGINT, signal.SIGINT]),
    ("SIGTERM", [signal.SIGTERM]),
    ("SIGHUP", [signal.SIGHUP]),
]:
    image = reset_target()
    proc = start_clone()
    if not wait_for_progress(proc):
        fail("%s: the clone showed no progress: %s" % (case, text_of("clone.err")))
    for i, sig in enumerate(signals):
        if i:
            time.sleep(0.005)
        proc.send_signal(sig)
    code = proc.wait(timeout=60)
    check_unfinished(case, code, image)
    if "stopped; drive 1 holds part of the clone and no valid layout" not in text_of("clone.err"):
        fail("%s: no stop message: %r" % (case, text_of("clone.err")))

# A write fault: the clone fails after its retries and leaves no layout.
image = reset_target(2)
proc = start_clone(target=2)
code = proc.wait(timeout=60)
check_unfinished("write fault", code, image)
if "check the target disk" not in text_of("clone.err") and "请检查目标磁盘" not in text_of("clone.err"):
    fail("write fault: %r" % text_of("clone.err"))

# SIGKILL at seeded random moments after the copy has begun: no table, or the finished clone.
seed = int(os.environ.get("CLONE_KILL_SEED", random.randrange(1 << 31)))
print("CLONE_KILL_SEED=%d" % seed)
moments = random.Random(seed)
for round_ in range(3):
    image = reset_target()
    proc = start_clone()
    wait_for_progress(proc)
    at = moments.uniform(0, 0.7)
    time.sleep(at)
    proc.kill()
    proc.wait(timeout=60)
    valid, text = has_valid_table(image)
    finished, _ = finished_clone(image)
    print("kill %d after %.3f s: %s" % (round_, at, "finished clone" if finished else "no table" if not valid else "?"))
    if valid and not finished:
        fail("SIGKILL after %.3f s (seed %d): a valid table over an unfinished clone:\n%s" % (at, seed, text))

# Output that cannot be written: a closed pipe (SIGPIPE ignored) and a full device. The clone runs
# to its end and says that it succeeded.
for case in ["closed pipe", "/dev/full"]:
    image = reset_target()
    if case == "closed pipe":
        read_end, write_end = os.pipe()
        os.close(read_end)
        out = os.fdopen(write_end, "w")
    else:
        out = open("/dev/full", "w")
    proc = start_clone(stdout=out)
    out.close()
    code = proc.wait(timeout=60)
    if code != 4:
        fail("%s: exit %s, expected 4" % (case, code))
    if "succeeded, but its report could not be written" not in text_of("clone.err"):
        fail("%s: %r" % (case, text_of("clone.err")))
    finished, text = finished_clone(image)
    if not finished:
        fail("%s: the clone did not finish:\n%s" % (case, text))

# --json: one document on standard output, the progress on standard error; --verify: a phase of its
# own, and a finished clone.
image = reset_target()
proc = start_clone("--json", "--verify")
code = proc.wait(timeout=60)
try:
    doc = json.loads(text_of("clone.out"))
    if (doc.get("result"), doc.get("verify"), doc.get("source"), doc.get("target")) != ("cloned", True, 0, 1):
        fail("--json: %r" % doc)
except ValueError as e:
    fail("--json: not one JSON document (%s): %r" % (e, text_of("clone.out")))
err = text_of("clone.err")
if code != 0 or "cloned 50%" not in err or "verified 100%" not in err or err.index("cloned 50%") > err.index("verified"):
    fail("--json --verify: exit %s, progress %r" % (code, err))
if not finished_clone(image)[0]:
    fail("--verify: the clone did not finish")

# The benchmark: SIGHUP while the child runs, and a closed pipe as its output.
vol = os.path.join(tmp, "mnt", "v1")
os.makedirs(vol)
bench_lab = os.path.join(tmp, "bench.json")
with open(bench_lab, "w") as f:
    f.write('{ "drives": [ { "number": 0, "bus": "sata", "image": "b0.img", "sizeBytes": 500107862016,'
            ' "volumes": [ { "name": "sda1", "mountDir": "mnt/v1", "totalBytes": 500000000000,'
            ' "freeBytes": 300000000000 } ] } ] }')
runs_log = os.path.join(tmp, "runs.log")
script = os.path.join(tmp, "script")


def children_left():
    # Only this test's children (their log is ours): other tests running at the same time start
    # the same stand-in.
    left = []
    mine = ("FAKE_DISKSPD_LOG=" + runs_log).encode()
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if f.read().split(b"\0")[0] != fake.encode():
                    continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if mine in f.read().split(b"\0"):
                    left.append(pid)
        except OSError:
            pass
    return left


for case in ["SIGHUP", "SIGKILL", "closed pipe"]:
    with open(script, "w") as f:
        f.write("4000000 0.001\n" if case == "closed pipe" else "4000000 0.001 hang\n")
    if os.path.exists(runs_log):
        os.unlink(runs_log)
    benv = dict(env, FAKE_DISKSPD_LOG=runs_log, FAKE_DISKSPD_SCRIPT=script, TARNWELL_DISKSPD=fake)
    if case == "closed pipe":
        read_end, write_end = os.pipe()
        os.close(read_end)
        out = os.fdopen(write_end, "w")
    else:
        out = open(os.path.join(tmp, "bench.out"), "w")
    err = open(os.path.join(tmp, "bench.err"), "w")
    proc = subprocess.Popen([cli, "--lab", bench_lab, "bench", "0", "--runs", "1"], stdout=out, stderr=err, env=benv)
    out.close()
    shm = "/dev/shm/Tarnwell%08X" % proc.pid
    if case != "closed pipe":
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not (os.path.exists(runs_log) and "hang" in open(runs_log).read()):
            time.sleep(0.01)
        # Both the CLI and its child hold the result block: it needs no name any more.
        if os.path.exists(shm):
            fail("bench: the result block %s still has its name while the child runs" % shm)
        if os.listdir(vol):
            fail("bench: the test file still has its name while the child runs: %s" % os.listdir(vol))
        proc.send_signal(getattr(signal, case))
    code = proc.wait(timeout=60)
    if code != (-signal.SIGKILL if case == "SIGKILL" else 4):
        fail("bench, %s: exit %s" % (case, code))
    # A child whose parent was killed gets its own signal then; it may take a moment to be gone.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and children_left():
        time.sleep(0.01)
    if os.listdir(vol):
        fail("bench, %s: test file left behind: %s" % (case, os.listdir(vol)))
    if os.path.exists(shm):
        fail("bench, %s: the result block %s is left" % (case, shm))
    left = children_left()
    if left:
        fail("bench, %s: the child still runs: %s" % (case, left))
        for pid in left:
            os.kill(int(pid), signal.SIGKILL)
    if case == "SIGHUP" and "stopped" not in text_of("bench.err"):
        fail("bench, SIGHUP: %r" % text_of("bench.err"))

shutil.rmtree(tmp)
if failures:
    sys.exit(1)
print("stop signals: all checks passed")
