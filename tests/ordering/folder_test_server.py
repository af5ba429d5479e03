#!/usr/bin/python3
"""A plain HTTP server on 127.0.0.1 serving the files of one folder (404 for the rest).

It prints "PORT n" and runs until its standard input closes.
"""
import functools
import http.server
import sys
import threading


def main():
    folder = sys.argv[1]

    class Handler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *a):
            pass

    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
