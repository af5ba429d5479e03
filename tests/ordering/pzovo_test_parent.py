#!/usr/bin/python3
"""A stand-in for the parent order-processing program, written without our code: it listens on
the local socket its window handle names, and for each message reads the shared block the way
the parent does (mmap of the POSIX shared-memory object), writes the text it found to a file and
answers. Lines on stdout tell the test what happened:

  READY                              listening
  MSG <message> <wParam> <lParam> <n>  a message; n counts them, from 1; for 0x600/0x401 the text
                                     up to the block's first zero byte is in <out>/text-<n>.bin
  EMPTY                              a connection that brought no whole message

Modes: "answer" answers every message; "silent" takes messages and never answers; "foreign"
(run as root) gives up root for the nobody user before it listens. Message 0x10 ends it.
"""
import mmap
import os
import socket
import struct
import sys

socket_name, shm_name, out_dir, mode = sys.argv[1:5]

if mode == "foreign":
    os.setgid(65534)
    os.setuid(65534)

listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind("\0" + socket_name)
listener.listen(8)
print("READY", flush=True)


def read_exactly(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            break
        data += chunk
    return data


def block_text():
    with open("/dev/shm/" + shm_name.lstrip("/"), "r+b") as f:
        with mmap.mmap(f.fileno(), 0) as view:
            data = view[:]
    end = data.find(b"\0")
    return data if end < 0 else data[:end]


count = 0
while True:
    conn, _ = listener.accept()
    request = read_exactly(conn, 12)
    if len(request) < 12:
        print("EMPTY", flush=True)
        conn.close()
        continue
    message, wparam, lparam = struct.unpack("<III", request)
    count += 1
    if message == 0x600 and wparam == 0x401:
        with open(os.path.join(out_dir, "text-%d.bin" % count), "wb") as f:
            f.write(block_text())
    print("MSG 0x%x 0x%x %d %d" % (message, wparam, lparam, count), flush=True)
    if mode == "silent" and message != 0x10:
        read_exactly(conn, 1)  # holds the connection until the sender gives up
    else:
        conn.sendall(struct.pack("<i", 1))
    conn.close()
    if message == 0x10:
        break
