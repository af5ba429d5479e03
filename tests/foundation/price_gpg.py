#!/usr/bin/python3
"""Independent OpenPGP checker for the price-file tests, through gpg with a private home folder.

    price_gpg.py encrypt PUBLIC_KEY INPUT OUTPUT   armoured message to the key
    price_gpg.py decrypt SECRET_KEY INPUT OUTPUT   plain text of a message to the key
Exit code 0 on success.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("encrypt", "decrypt"):
        print(__doc__, file=sys.stderr)
        return 2
    action, key, src, dst = sys.argv[1:]
    # gpg-agent's socket path must stay short; TMPDIR may be deep inside a build folder.
    home = tempfile.mkdtemp(prefix="gpgh", dir="/tmp")
    os.chmod(home, 0o700)
    base = ["gpg", "--homedir", home, "--batch", "--quiet", "--no-tty", "--yes"]
    try:
        if action == "encrypt":
            cmd = base + ["--armor", "--trust-model", "always", "--recipient-file", key,
                          "--output", dst, "--encrypt", src]
        else:
            subprocess.run(base + ["--import", key], check=True, capture_output=True)
            cmd = base + ["--pinentry-mode", "loopback", "--passphrase", "",
                          "--output", dst, "--decrypt", src]
        result = subprocess.run(cmd, capture_output=True)
        if result.returncode != 0:
            sys.stderr.write(result.stderr.decode(errors="replace"))
        return result.returncode
    finally:
        subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"], capture_output=True)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
