#!/usr/bin/python3
"""Independent OpenPGP checker for the price-file tests, through gpg with a private home folder.

    price_gpg.py encrypt PUBLIC_KEY INPUT OUTPUT [SIGNING_SECRET_KEY|none]
        a price file as the maker makes one: the message encrypted to the key, signed by the
        signing key (the sample price-signing key of the tests by default); "none" leaves the
        armoured encrypted message unsigned
    price_gpg.py decrypt SECRET_KEY INPUT OUTPUT
        the plain text of a message to the key; a signed price file is opened only when its
        signature by the sample price-signing key is good
Exit code 0 on success.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE_SIGNING_SECRET = os.path.join(HERE, "..", "data", "sample-price-signing-key.sec.asc")
SAMPLE_SIGNING_PUBLIC = os.path.join(HERE, "..", "..", "data", "price", "sample-price-signing-key.pub.asc")


def is_openpgp(data):
    return data.startswith(b"-----BEGIN PGP") or (len(data) > 0 and data[0] & 0x80 != 0)


def main():
    if len(sys.argv) not in (5, 6) or sys.argv[1] not in ("encrypt", "decrypt"):
        print(__doc__, file=sys.stderr)
        return 2
    action, key, src, dst = sys.argv[1:5]
    signing = sys.argv[5] if len(sys.argv) == 6 else SAMPLE_SIGNING_SECRET
    # gpg-agent's socket path must stay short; TMPDIR may be deep inside a build folder.
    home = tempfile.mkdtemp(prefix="gpgh", dir="/tmp")
    os.chmod(home, 0o700)
    base = ["gpg", "--homedir", home, "--batch", "--quiet", "--no-tty", "--yes",
            "--pinentry-mode", "loopback", "--passphrase", ""]

    def run(cmd, data=None):
        result = subprocess.run(base + cmd, input=data, capture_output=True)
        if result.returncode != 0:
            sys.stderr.write(result.stderr.decode(errors="replace"))
        return result

    try:
        if action == "encrypt":
            if signing == "none":
                return run(["--armor", "--trust-model", "always", "--recipient-file", key,
                            "--output", dst, "--encrypt", src]).returncode
            encrypted = run(["--trust-model", "always", "--recipient-file", key, "--output", "-",
                             "--encrypt", src])
            if encrypted.returncode != 0:
                return encrypted.returncode
            if run(["--import", signing]).returncode != 0:
                return 1
            listed = run(["--list-secret-keys", "--with-colons"]).stdout.decode()
            signer = [line.split(":")[9] for line in listed.splitlines() if line.startswith("fpr:")][0]
            return run(["--armor", "--local-user", signer, "--output", dst, "--sign"],
                       encrypted.stdout).returncode
        if run(["--import", key]).returncode != 0 or run(["--import", SAMPLE_SIGNING_PUBLIC]).returncode != 0:
            return 1
        with open(src, "rb") as f:
            data = f.read()
        # A signed price file holds the encrypted message: opened (its signature good) first.
        for _ in range(2):
            opened = run(["--output", "-", "--decrypt"], data)
            if opened.returncode != 0:
                return opened.returncode
            data = opened.stdout
            if not is_openpgp(data):
                break
        with open(dst, "wb") as f:
            f.write(data)
        return 0
    finally:
        subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"], capture_output=True)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
