#!/usr/bin/env python3
"""Paired timings of the command line against the tools it stands beside, and of the window's
start against the toolkit's hello-world.  Every round runs each command once, in turn, so the
ratios hold while a loaded machine makes absolute times drift.  Called by cli_vs_tools.sh."""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time


def program_text(rom_size):
    """An Intel HEX program of 16-byte records filling the top rom_size bytes of 64 KiB."""
    lines = []
    for a in range(0x10000 - rom_size, 0x10000, 16):
        data = [(a + j * 7) & 0xFF for j in range(16)]
        total = 16 + (a >> 8) + (a & 0xFF) + sum(data)
        lines.append(":10%04X00%s%02X\r\n" % (a, "".join("%02X" % b for b in data),
                                               (0x100 - (total & 0xFF)) & 0xFF))
    lines.append(":00000001FF\r\n")
    return "".join(lines)


def run_once(argv, before=None):
    """Wall time and CPU time (s) of one run."""
    if before:
        before()
    quiet = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(argv))
    return wall, usage.ru_utime + usage.ru_stime


def peak_kb(args, argv, before=None):
    """Peak resident memory (KiB) of one run, taken by the small static starter."""
    if before:
        before()
    out = subprocess.run([args.peak_rss] + argv, check=True, capture_output=True, text=True)
    return int(out.stdout.strip().splitlines()[-1].split("=")[1])


def paired(args, commands):
    """commands: {name: (argv, before)}; the median wall and CPU time of each over the paired
    rounds, and the largest peak memory of three further runs."""
    samples = {name: [] for name in commands}
    for r in range(args.rounds + 1):
        names = list(commands)
        # Rotate the order each round so no command always runs first.
        names = names[r % len(names):] + names[:r % len(names)]
        for name in names:
            argv, before = commands[name]
            result = run_once(argv, before)
            if r > 0:  # the first round only warms the caches
                samples[name].append(result)
    return {name: (statistics.median(s[0] for s in runs), statistics.median(s[1] for s in runs),
                   max(peak_kb(args, *commands[name]) for _ in range(3)))
            for name, runs in samples.items()}


def instructions(argv, before, out_dir):
    """Instructions executed by one run, counted by callgrind (dynamic loading included)."""
    if before:
        before()
    out = os.path.join(out_dir, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                count = int(line.split()[1])
    os.remove(out)
    return count


def fresh_folder(path):
    def make():
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    return make


def cli_table(args, work):
    """Prints the table; returns objcopy's median CPU time per program size."""
    objcopy_cpu = {}
    tools = {"empty C++": [args.empty], "objcopy": None, "srec_cat": None}
    print("Command line: type + load against the tools on the same Intel HEX file")
    print("(median of %d paired rounds; time and CPU as ratios, memory as peak RSS)" % args.rounds)
    # The VT serial is offered by the Writer of model 0.
    sizes = (("32 KiB", 0x8000, ["type=KR3570,LQ048"]),
             ("64 KiB", 0x10000, ["--sim-firmware", "3.37,0", "type=VT8372,LQ032"]))
    for label, rom, steps in sizes:
        hexfile = os.path.join(work, "p%d.hex" % (rom // 1024))
        with open(hexfile, "w", newline="") as f:
            f.write(program_text(rom))
        binary = os.path.join(work, "out.bin")
        tools["objcopy"] = [args.objcopy, "-I", "ihex", "-O", "binary", hexfile, binary]
        tools["srec_cat"] = [args.srec_cat, hexfile, "-intel", "-o", binary, "-binary"]
        for state in ("fresh", "reused"):
            folder = os.path.join(work, "cli_" + state)
            fresh_folder(folder)()
            cli = [args.cli, "--workdir", folder, "--writer", "sim"] + steps + ["load=" + hexfile]
            commands = {"tavwriter-cli": (cli, fresh_folder(folder) if state == "fresh" else None)}
            commands.update({name: (argv, None) for name, argv in tools.items()})
            result = paired(args, commands)
            wall, cpu, rss = result["tavwriter-cli"]
            objcopy_cpu[label] = result["objcopy"][1]
            print("  %s program, %s working folder: peak RSS %.1f MB" % (label, state, rss / 1024))
            for name in tools:
                print("    time %5.2fx %-9s  CPU %5.2fx   (RSS %.1f MB)" %
                      (wall / result[name][0], name, cpu / max(result[name][1], 1e-6),
                       result[name][2] / 1024))
            if args.callgrind and state == "reused":
                counts = {name: instructions(argv, before, work)
                          for name, (argv, before) in commands.items()}
                print("    instructions (callgrind): " + ", ".join(
                    "%.2fx %s" % (counts["tavwriter-cli"] / counts[name], name) for name in tools))
    return objcopy_cpu


def load_table(args, objcopy_cpu):
    """The in-process Load (Google Benchmark) against objcopy's whole run on the same size."""
    out = subprocess.run([args.load_bench, "--benchmark_format=json",
                          "--benchmark_filter=BM_LoadKr35xx32KiB$|BM_LoadVt64KiB$|BM_LoadVtBySize"],
                         check=True, capture_output=True, text=True).stdout
    print("In-process Load (re-blocking, images, checksums, User files), CPU per load")
    scales = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    by_size = []
    for bench in json.loads(out)["benchmarks"]:
        cpu = bench["cpu_time"] * scales[bench["time_unit"]]
        if bench["name"].startswith("BM_LoadVtBySize/"):
            by_size.append((int(bench["name"].split("/")[1]) // 1024, cpu))
            continue
        label = "32 KiB" if "32KiB" in bench["name"] else "64 KiB"
        print("    %s: %.3f ms, %.2fx objcopy's whole run (CPU)" %
              (label, cpu * 1e3, cpu / objcopy_cpu[label]))
    if by_size:
        print("    VT8372 by program size: " + ", ".join(
            "%d KiB %.3f ms" % (kib, cpu * 1e3) for kib, cpu in by_size))


def start_display():
    """A virtual display of our own, on a number no X server holds: neither a lock file nor a
    socket, abstract ones included (a server whose files are out of sight may hold those).
    Xvfb runs with -noreset: it otherwise resets when its last client leaves and refuses the
    next one."""
    with open("/proc/net/unix") as f:
        taken = f.read()
    number = next(n for n in range(200, 1000)
                  if "/tmp/.X11-unix/X%d\n" % n not in taken
                  and not os.path.exists("/tmp/.X11-unix/X%d" % n)
                  and not os.path.exists("/tmp/.X%d-lock" % n))
    server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x800x24",
                               "-nolisten", "tcp", "-noreset"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    socket = "/tmp/.X11-unix/X%d" % number
    for _ in range(100):
        if os.path.exists(socket) or server.poll() is not None:
            break
        time.sleep(0.1)
    if not os.path.exists(socket):
        server.terminate()
        sys.exit("Xvfb did not start")
    os.environ["DISPLAY"] = ":%d" % number
    return server


def window_table(args, work):
    server = None if os.environ.get("DISPLAY") else start_display()
    try:
        window_rounds(args, work)
    finally:
        if server:
            server.terminate()
            server.wait()


def window_rounds(args, work):
    folder = os.path.join(work, "window")
    fresh_folder(folder)()
    commands = {"tavwriter": ([args.first_map, args.gui, "--simulate", "--workdir", folder], None),
                "hello": ([args.first_map, args.hello], None)}
    maps = {name: [] for name in commands}
    for r in range(args.window_rounds + 1):
        for name in (list(commands) if r % 2 == 0 else list(reversed(commands))):
            run = subprocess.run(commands[name][0], capture_output=True, text=True)
            if run.returncode != 0:
                sys.exit("failed: %s\n%s" % (" ".join(commands[name][0]), run.stderr))
            values = dict(item.split("=") for item in run.stdout.split())
            if r > 0:
                maps[name].append((int(values["map_us"]), int(values["rss_kb"])))
    own = statistics.median(m for m, _ in maps["tavwriter"])
    hello = statistics.median(m for m, _ in maps["hello"])
    own_rss = statistics.median(k for _, k in maps["tavwriter"])
    hello_rss = statistics.median(k for _, k in maps["hello"])
    print("Window: time to first map against a Qt widgets hello-world "
          "(median of %d paired rounds)" % args.window_rounds)
    print("    time %5.2fx hello-world   RSS at map %.1f MB, hello-world's + %.1f MB" %
          (own / hello, own_rss / 1024, (own_rss - hello_rss) / 1024))
    if args.window_pieces:
        run = subprocess.run([args.window_pieces, os.path.join(work, "pieces"), "1000"],
                             capture_output=True, text=True,
                             env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        if run.returncode != 0:
            sys.exit("failed: window_pieces\n" + run.stderr)
        values = dict(item.split("=") for item in run.stdout.split())
        first, last = int(values["rss_kb_first"]), int(values["rss_kb_last"])
        print("    1,000 AUTO pieces: RSS %.1f MB after 10, %+.2f MB after 1,000 "
              "(the message list then holds %s lines)" %
              (first / 1024, (last - first) / 1024, values["lines"]))


def main():
    p = argparse.ArgumentParser()
    for tool in ("cli", "empty", "objcopy", "srec_cat", "gui", "hello", "first_map", "peak_rss",
                 "window_pieces", "load_bench"):
        p.add_argument("--" + tool.replace("_", "-"))
    p.add_argument("--rounds", type=int, default=40)
    p.add_argument("--window-rounds", type=int, default=10)
    p.add_argument("--callgrind", action="store_true")
    p.add_argument("--work", required=True)
    args = p.parse_args()
    os.makedirs(args.work, exist_ok=True)
    objcopy_cpu = cli_table(args, args.work)
    if args.load_bench:
        load_table(args, objcopy_cpu)
    if args.gui:
        window_table(args, args.work)


if __name__ == "__main__":
    main()
