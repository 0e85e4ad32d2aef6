#!/usr/bin/env python3
"""Holds many replies of one large file in flight at once, then asks for another
file. Each client reads its reply's status line and nothing more, through a
small receive window, so that each reply stalls with its file open in the
server. Prints how many replies began with 200, and the other file's status.

Usage: replies_in_flight.py PORT CLIENTS LARGE_PATH OTHER_PATH
"""
import resource
import socket
import sys

port, clients, large, other = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def request(path):
    connection = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    connection.settimeout(120)
    connection.connect(("127.0.0.1", port))
    connection.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
    return connection


def status_line(connection):
    line = b""
    while b"\r\n" not in line:
        got = connection.recv(64)
        if not got:
            break
        line += got
    return line.split(b"\r\n", 1)[0].decode(errors="replace")


stalled = [request(large) for _ in range(clients)]
began = sum(status_line(connection) == "HTTP/1.1 200 OK" for connection in stalled)
last = request(other)
print(began, (status_line(last).split(" ") + ["none", "none"])[1])
for connection in stalled + [last]:
    connection.close()
