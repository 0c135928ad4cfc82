#!/usr/bin/env python3
"""The Windows package under wine, against the Linux tool.

Unpacks zonvert-VERSION-win64.zip into a folder whose name has spaces and a
letter outside Windows-1252, seen from Windows on a drive letter of its own
(Q:), and runs zonvert.exe there with no ZONVERT_DATA: it finds its data
beside itself.  Survey files are written on drive C: (C:\\Survey Jobs\\Job
12\\) with CR LF line ends, a UTF-8 byte-order mark, Windows-1252 text,
semicolons and decimal commas, one under a name outside Windows-1252.  Every
case runs through zonvert.exe and through the Linux tool with the same
arguments (Windows paths on one side, their Linux twins on the other) and
must give the same standard output byte for byte, the same exit status and
the same messages (line ends and paths aside).  Then: an output file
written beside its input (twice: the second run replaces the first), and a
package whose data folder is gone.

Usage: package_test.py ZIP LINUX_TOOL WINE_LOADER
WINEPREFIX names the prefix to use (made by the caller); WINEDEBUG,
WINEDLLOVERRIDES as the caller sets them.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

ZIP, LINUX_TOOL, LOADER = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
PREFIX = os.environ["WINEPREFIX"]
DRIVE = "q:"  # the package's own drive letter, made for this test

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition


class Path:
    """A path argument, written on each side as that system writes it."""

    def __init__(self, root, *parts, relative=False):
        self.root, self.parts, self.relative = root, parts, relative

    def windows(self):
        text = "\\".join(self.parts)
        return text if self.relative else places[self.root][0] + "\\" + text

    def linux(self):
        text = "/".join(self.parts)
        return text if self.relative else os.path.join(places[self.root][1], text)


def rel(*parts):
    return Path(None, *parts, relative=True)


def job(*parts):
    return Path("job", *parts)


def side(args, system):
    return [a.windows() if isinstance(a, Path) and system == "windows" else
            a.linux() if isinstance(a, Path) else a for a in args]


def run_windows(exe, args, cwd, stdin=b""):
    # Arguments reach wine in UTF-8 whatever the caller's locale.
    env = dict(os.environ, WINELOADER=LOADER, LC_ALL="C.UTF-8")
    env.pop("ZONVERT_DATA", None)
    for _ in range(2):
        # Files, not pipes: a pipe keeps wine waiting for its helper
        # processes to let go of it (seconds a run).
        with tempfile.TemporaryFile() as i, tempfile.TemporaryFile() as o, \
                tempfile.TemporaryFile() as e:
            i.write(stdin)
            i.seek(0)
            status = subprocess.run([LOADER, exe] + args, cwd=cwd, stdin=i, stdout=o, stderr=e,
                                    env=env, timeout=600).returncode
            o.seek(0)
            e.seek(0)
            done = subprocess.CompletedProcess(args, status, o.read(), e.read())
        # The wine server going away is wine's fault: one more run.
        if b"wine client error" not in done.stderr:
            break
    return done


def run_linux(args, cwd, stdin=b""):
    env = dict(os.environ)
    env.pop("ZONVERT_DATA", None)
    return subprocess.run([LINUX_TOOL] + args, cwd=cwd, input=stdin, capture_output=True,
                          env=env, timeout=600)


def messages(text, args):
    """Standard error without CRs, the Windows paths written as on Linux."""
    text = text.replace(b"\r\n", b"\n")
    for a in args:
        if isinstance(a, Path):
            text = text.replace(a.windows().encode(), a.linux().encode())
    return text


def data_paths(text):
    """Text with the data folder of either tool written DATA/."""
    for folder in (places["pkg"][0] + "\\data\\",
                   os.path.dirname(LINUX_TOOL) + "/../template/",
                   os.path.dirname(LINUX_TOOL) + "/../share/zonvert/"):
        text = text.replace(folder.encode(), b"DATA/")
    return text


def line_ends(data):
    crlf = data.count(b"\r\n")
    lf = data.count(b"\n")
    return "crlf" if crlf == lf and lf else "lf" if crlf == 0 and lf else "mixed"


# ------------------------------------------------------------------ setup
temp = tempfile.mkdtemp(prefix="zonvert package ")
drive_link = os.path.join(PREFIX, "dosdevices", DRIVE)
jobs_folder = os.path.join(PREFIX, "drive_c", "Survey Jobs")
try:
    unpacked = os.path.join(temp, "Program Files")
    # Spaces, and a letter outside Windows-1252 (the usual ANSI code page).
    tools = "zonvert tools \u016f"
    os.makedirs(os.path.join(unpacked, tools))
    with zipfile.ZipFile(ZIP) as archive:
        archive.extractall(os.path.join(unpacked, tools))
        (top,) = {n.split("/")[0] for n in archive.namelist()}
    if os.path.lexists(drive_link):
        os.remove(drive_link)
    os.symlink(unpacked, drive_link)
    package = os.path.join(unpacked, tools, top)
    places = {
        "pkg": (DRIVE.upper() + "\\" + tools + "\\" + top, package),
        "job": ("C:\\Survey Jobs\\Job 12", os.path.join(jobs_folder, "Job 12")),
    }
    exe_q = places["pkg"][0] + "\\zonvert.exe"
    exe_z = "Z:" + os.path.join(package, "zonvert.exe").replace("/", "\\")

    # The survey files of one job, as Windows programs export them.
    job_dir = places["job"][1]
    shutil.rmtree(jobs_folder, ignore_errors=True)  # left by a run that was stopped
    os.makedirs(job_dir)
    with open(os.path.join(package, "examples", "survey-nad27-ca-v.csv"), "rb") as f:
        survey = f.read()
    crlf = survey.replace(b"\n", b"\r\n")
    cp1252 = (b"Point,Northing,Easting,Elevation,Description\r\n"
              b"201,201590.81,1926482.91,285.40,CAF\xc9 CORNER \xe9\xe8\r\n"
              b'202,225182.80,1909075.21,1134.00,"RUE SAINT-REN\xc9, NAIL \x96 SET"\r\n'
              b"203,185681.37,1849190.57,15.20,PIER END 12\xb0 MARK\r\n"
              b"204,18\xb05,1849190.57,15.20,TYPO \xe9\r\n")
    european = b"".join(
        line.replace(b",", b";").replace(b".", b",") for line in crlf.splitlines(keepends=True)
        if not line.startswith(b"Point"))
    # Enough lines for the worker threads to share the run.
    many = b"".join(b"%d,%.2f,%.2f,%.1f,P%d\n" % (i, 180000 + 37.3 * (i % 1000),
                                                  1850000 + 91.7 * (i // 40), i % 300, i)
                    for i in range(30000))
    fixtures = {"survey.csv": survey, "crlf.csv": crlf, "bom.csv": b"\xef\xbb\xbf" + survey,
                "bom crlf.csv": b"\xef\xbb\xbf" + crlf, "cp1252.csv": cp1252,
                "european.csv": european, "many.csv": many, "k\u016f\u0148 \u20ac.csv": survey}
    for name, data in fixtures.items():
        with open(os.path.join(job_dir, name), "wb") as f:
            f.write(data)

    quick = ["convert", "spcs27:0405", "spcs83:0405", "--to-units", "us-ft"]
    # name, working folder, the executable's path, arguments, standard
    # input, the line ends the output must have: "lf" or "crlf" (those of
    # the input), "report" (a listing the tool makes: CR LF on Windows, LF
    # on Linux, the same lines), None (not checked).
    cases = [
        ("quick start", "pkg", exe_q, quick + [rel("examples", "survey-nad27-ca-v.csv")], b"", "lf"),
        ("quick start, drive Z:", "pkg", exe_z, quick + [rel("examples", "survey-nad27-ca-v.csv")],
         b"", "lf"),
        ("--data with spaces", "job", exe_q,
         quick + ["--data", Path("pkg", "data"), "survey.csv"], b"", "lf"),
        ("CR LF, C:\\ path", "pkg", exe_q, quick + [job("crlf.csv")], b"", "crlf"),
        ("byte-order mark", "job", exe_q, quick + ["bom.csv"], b"", "lf"),
        ("byte-order mark and CR LF, standard input", "job", exe_q, quick + ["-"],
         fixtures["bom crlf.csv"], "crlf"),
        ("byte-order mark and CR LF, name with a space", "job", exe_q,
         quick + [rel("..", "Job 12", "bom crlf.csv")], b"", "crlf"),
        ("Windows-1252 text", "job", exe_q, quick + [job("cp1252.csv")], b"", "crlf"),
        ("semicolons and decimal commas", "job", exe_q,
         quick + ["--decimal-comma", "--order", "pnezd", "european.csv"], b"", "crlf"),
        ("a file name outside Windows-1252", "job", exe_q, quick + ["k\u016f\u0148 \u20ac.csv"], b"",
         "lf"),
        ("degrees, minutes and seconds typed with signs", "job", exe_q,
         ["to-grid", "spcs83:0405", "34\u00b003'13.3\"N", "118\u00b014'37.3\"W"], b"", None),
        ("worker threads", "job", exe_q, quick + ["--order", "pnezd", "-j", "4", "many.csv"], b"", "lf"),
        ("blank-separated, to latitude and longitude (NADCON)", "pkg", exe_q,
         ["convert", "spcs27:0405", "nad83", rel("examples", "spcs27-california-v.txt")], b"", None),
        ("factors", "job", exe_q,
         ["to-geo", "spcs27:0405", "--factors", "--height", "100", "crlf.csv"], b"", "crlf"),
        ("GeoJSON", "job", exe_q, quick + ["--format", "geojson", "crlf.csv"], b"", None),
        ("shift, points as arguments", "job", exe_q,
         ["shift", "27to83", "34.05", "-118.25", "21.3", "-157.85"], b"", None),
        ("zones", "job", exe_q, ["zones", "california"], b"", "report"),
        ("operations", "job", exe_q, ["operations", "nad27", "nad83"], b"", "report"),
        ("describe", "job", exe_q, ["describe", "spcs83:0405", "--wkt"], b"", "report"),
        ("missing file", "job", exe_q, quick + [job("missing.csv")], b"", None),
    ]
    for name, where, exe, args, stdin, ends in cases:
        cwd = places[where][1]
        win = run_windows(exe, side(args, "windows"), cwd, stdin)
        lin = run_linux(side(args, "linux"), cwd, stdin)
        ok = check(win.returncode == lin.returncode,
                   f"{name}: exit status {win.returncode} on Windows, {lin.returncode} on Linux")
        win_out, lin_out = win.stdout, lin.stdout
        if ends == "report":
            win_out, lin_out = data_paths(win_out.replace(b"\r\n", b"\n")), data_paths(lin_out)
        ok &= check(win_out == lin_out, f"{name}: standard output differs")
        ok &= check(messages(win.stderr, args) == lin.stderr, f"{name}: messages differ")
        if ends is not None:
            expected = "crlf" if ends == "report" else ends
            ok &= check(line_ends(win.stdout) == expected,
                        f"{name}: line ends {line_ends(win.stdout)}, expected {expected}")
        if not ok:
            print(f"  windows {win.returncode}: {win.stdout[:400]!r}\n    {win.stderr[:400]!r}")
            print(f"  linux   {lin.returncode}: {lin.stdout[:400]!r}\n    {lin.stderr[:400]!r}")
        else:
            print(f"ok: {name} ({len(win.stdout)} bytes, exit {win.returncode})")
        if name == "Windows-1252 text":
            # The description fields as they were, bytes above 0x7F included.
            for field in (b"CAF\xc9 CORNER \xe9\xe8\r\n", b'"RUE SAINT-REN\xc9, NAIL \x96 SET"\r\n',
                          b"PIER END 12\xb0 MARK\r\n"):
                check(field in win.stdout, f"{name}: {field!r} not written as it was")

    # An output file beside its input, through a C:\ path with spaces:
    # written, then replaced by a second run; no temporary file left.
    target = job("crlf 83 \u0159.csv")
    lin = run_linux(quick + ["-o", "/dev/stdout", job("crlf.csv").linux()], places["job"][1])
    for attempt in ("written", "replaced"):
        win = run_windows(exe_q, quick + ["-o", target.windows(), job("crlf.csv").windows()],
                          places["pkg"][1])
        with open(target.linux(), "rb") as f:
            written = f.read()
        check(win.returncode == 0 and written == lin.stdout,
              f"-o beside the input ({attempt}): exit {win.returncode}, "
              f"{'same' if written == lin.stdout else 'other'} bytes than Linux")
    left = sorted(n for n in os.listdir(job_dir) if n not in fixtures)
    check(left == ["crlf 83 \u0159.csv"], f"-o beside the input: the folder holds {left}")

    # Without its data folder the program says where it looked, status 2.
    os.rename(os.path.join(package, "data"), os.path.join(package, "data gone"))
    win = run_windows(exe_q, quick + ["survey.csv"], places["job"][1])
    os.rename(os.path.join(package, "data gone"), os.path.join(package, "data"))
    err = win.stderr.replace(b"\r\n", b"\n")
    check(win.returncode == 2 and not win.stdout and b"zonvert: no data:" in err and
          places["pkg"][0].encode() + b"\\data\\con_dos.asc" in err and
          b"beside zonvert.exe" in err,
          f"no data folder: exit {win.returncode}, messages {err!r}")
finally:
    if os.path.islink(drive_link):
        os.remove(drive_link)
    shutil.rmtree(jobs_folder, ignore_errors=True)
    shutil.rmtree(temp, ignore_errors=True)

if failures:
    sys.exit(f"package test: {len(failures)} checks failed")
print("package test: passed")
