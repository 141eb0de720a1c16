#!/usr/bin/env python3
"""The bash completion as a user meets it: an interactive bash on a pseudo-terminal, the
script sourced, Tab pressed after a few prefixes, and the line readline leaves behind read back.
The table-driven test asks the function alone; this one sees what readline makes of its answer
(the quoting of "=", a space after it or not).

    completion_readline_test.py SCRIPT
"""
import os
import pty
import select
import signal
import sys
import tempfile
import time

SCRIPT = os.path.abspath(sys.argv[1])


def read_until(fd, wanted, seconds=10.0):
    """What the terminal shows until `wanted` appears (or the time is up)."""
    seen = b""
    end = time.monotonic() + seconds
    while wanted not in seen and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    return seen


def main():
    folder = tempfile.mkdtemp()
    open(os.path.join(folder, "GAME.DAT"), "w").close()
    open(os.path.join(folder, "MY GAME.DAT"), "w").close()
    os.mkdir(os.path.join(folder, "music"))
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "dumb", "HOME": folder,
               "INPUTRC": "/dev/null", "PS1": "READY> "}
        os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
    read_until(fd, b"READY> ")
    os.write(fd, b"source '" + SCRIPT.encode() + b"' && bind 'set show-all-if-ambiguous on' "
             b"&& echo SOURCED\n")
    if b"SOURCED\r\n" not in read_until(fd, b"READY> "):
        print(f"{SCRIPT} could not be sourced")
        return 1
    # Each case: what is typed, then Tab pressed once or twice, and what the terminal must show
    # after it: readline's insertion, then the values it lists.
    cases = [
        ("sngcut --au", "dio="),
        ("sngcut --syn", "th="),
        ("sngcut --op", "l="),
        ("sngcut --audio=fl", "ac "),
        ("sngcut --synth=ad", "lib "),
        ("sngcut GA", "ME.DAT "),
        # File names are still quoted as file names, folders given their "/".
        ("sngcut MY", "\\ GAME.DAT "),
        ("sngcut -o mu", "sic/"),
    ]
    # Typed, the Tab's insertion up to the "=" (None: none, the values listed at once), and the
    # values the next Tab lists.
    listed = [
        ("sngcut --au", "dio=", ["flac", "mp3", "ogg", "opus", "vgm", "wav"]),
        ("sngcut --opl=", None, ["2", "3"]),
    ]
    failures = 0
    synced = 0

    def fresh_line():
        """The line emptied (Ctrl-E, Ctrl-U), and the shell seen to have read all typed so far:
        an echo of a new word, waited for. No Ctrl-C, which would flush what is typed next."""
        nonlocal synced
        synced += 1
        word = f"SYNC{synced}".encode()
        os.write(fd, b"\x05\x15echo " + word + b"\n")
        # The word's line and the prompt after it are waited for at once: they often come in
        # one read, and a second wait for the prompt would sit out its whole time.
        read_until(fd, b"\n" + word + b"\r\nREADY> ")

    def type_text(typed):
        os.write(fd, typed.encode())
        read_until(fd, typed.encode())

    for typed, wanted in cases:
        type_text(typed)
        os.write(fd, b"\t")
        shown = read_until(fd, wanted.encode()).decode(errors="replace")
        if shown != wanted:
            print(f"completing [{typed}]: readline added {shown!r}, wanted {wanted!r}")
            failures += 1
        fresh_line()
    for typed, inserted, values in listed:
        type_text(typed)
        if inserted is not None:
            os.write(fd, b"\t")
            read_until(fd, inserted.encode())
        # The next Tab lists what may follow the "=".
        os.write(fd, b"\t")
        shown = read_until(fd, values[-1].encode()).decode(errors="replace")
        missing = [value for value in values if value not in shown.split()]
        if missing:
            print(f"completing [{typed}]: the values {missing} were not listed: {shown!r}")
            failures += 1
        fresh_line()
    # The shell is ended, not waited for: a completion that left it mid-line is no hang.
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
