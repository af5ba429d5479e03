#!/usr/bin/python3
"""A small HTTP server on 127.0.0.1 for the price-file download tests.

Serves one file at any path with Last-Modified and Content-Length. It prints "PORT n" and runs
until its standard input closes. Each request is logged as "METHOD path" to --log.
Modes: normal, short (body one byte short of its length), nolength (no Content-Length, status 200),
refuse (answers 503), headfail (HEAD answers 500, GET serves normally), slow (sends in small
pieces with pauses), huge (announces 2 GB and sends zeros until the client leaves), endless (HEAD
announces the file's length, GET announces none and sends zeros until the client leaves), drip
(the file's length, then one byte every 0.4 s), trickle (announces 900 kB and sends
them at about 2.5 kB/s). With --cert and --key it speaks https.
"""
import argparse
import email.utils
import http.server
import os
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--file", required=True)
    parser.add_argument("--mtime", type=float, required=True)
    parser.add_argument("--mode", default="normal")
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def record(self):
            with open(args.log, "a") as log:
                log.write("%s %s %s\n" % (self.command, self.path, self.headers.get("Range", "")))

        def answer(self, with_body):
            self.record()
            if args.mode == "refuse" or (args.mode == "headfail" and not with_body):
                self.send_response(503 if args.mode == "refuse" else 500)
                self.send_header("Content-Length", "0")
                self.send_header("Connection", "close")
                self.end_headers()
                return
            with open(args.file, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Last-Modified", email.utils.formatdate(args.mtime, usegmt=True))
            if args.mode == "huge":
                self.send_header("Content-Length", str(2 * 1024 ** 3))
            elif args.mode == "trickle":
                self.send_header("Content-Length", str(900 * 1024))
            elif args.mode == "endless" and with_body:
                pass
            elif args.mode != "nolength":
                self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            if not with_body:
                return
            if args.mode in ("huge", "endless", "drip", "trickle"):
                self.stream(body)
                return
            if args.mode == "short":
                body = body[:-1]
            try:
                if args.mode == "slow":
                    for i in range(0, len(body), 256):
                        self.wfile.write(body[i:i + 256])
                        self.wfile.flush()
                        time.sleep(0.05)
                else:
                    self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True

        def stream(self, body):
            # Until the client leaves: zeros as fast as they go, or the file a byte at a time.
            try:
                if args.mode in ("huge", "endless"):
                    chunk = b"\0" * 65536
                    while True:
                        self.wfile.write(chunk)
                elif args.mode == "drip":
                    for i in range(len(body)):
                        self.wfile.write(body[i:i + 1])
                        self.wfile.flush()
                        time.sleep(0.4)
                else:
                    while True:
                        self.wfile.write(b"\0" * 256)
                        self.wfile.flush()
                        time.sleep(0.1)
            except (BrokenPipeError, ConnectionResetError, OSError):
                pass
            self.close_connection = True

        def do_HEAD(self):
            self.answer(False)

        def do_GET(self):
            self.answer(True)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
