"""python -m zonvert, and the zonvert command pip installs: the zonvert tool shipped in the package, with the
package's data, the same arguments, standard streams and exit status.

The package carries the tool itself, built from the same sources as the
compiled module, rather than a second implementation in Python: the
tool's reading of files, options and messages stay the tool's own.  The
data are the package's (zonvert.DATA_DIR) unless ZONVERT_DATA or --data
says otherwise."""

import os
import subprocess
import sys

import zonvert


def main(argv=None):
    args = sys.argv[1:] if argv is None else list(argv)
    tool = zonvert._TOOL
    if not os.path.isfile(tool):
        sys.stderr.write(f"zonvert: the tool is missing from the package ({tool}): "
                         "reinstall the package\n")
        return 2
    env = dict(os.environ)
    env.setdefault("ZONVERT_DATA", zonvert.DATA_DIR)
    sys.stdout.flush()
    sys.stderr.flush()
    if os.name == "posix" and argv is None:
        os.execve(tool, ["zonvert", *args], env)  # no return: the tool's exit status is ours
    return subprocess.call([tool, *args], env=env)


if __name__ == "__main__":
    sys.exit(main())
