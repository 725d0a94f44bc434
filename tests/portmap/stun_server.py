#!/usr/bin/env python3
"""Just enough of a STUN server (RFC 5389 binding, RFC 5780 CHANGE-REQUEST) for miniupnpd's
ext_perform_stun: it answers on two addresses and two ports, and from the other address or port
when asked, so miniupnpd can tell that nothing filters the outside of the lab's router."""
import select
import socket
import struct
import sys

MAGIC = 0x2112A442


def attribute(kind, ip, port, xor=False):
    address = struct.unpack("!I", socket.inet_aton(ip))[0]
    if xor:
        port ^= MAGIC >> 16
        address ^= MAGIC
    return struct.pack("!HHBBHI", kind, 8, 0, 1, port, address)


def main():
    first, second = sys.argv[1], sys.argv[2]
    sockets = {}
    for ip in (first, second):
        for port in (3478, 3479):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind((ip, port))
            sockets[(ip, port)] = s
    while True:
        readable, _, _ = select.select(list(sockets.values()), [], [])
        for s in readable:
            data, (client_ip, client_port) = s.recvfrom(2048)
            if data[:2] != b"\0\1":  # binding request only
                continue
            change = data[27] if len(data) >= 28 and data[20:22] == b"\0\3" else 0
            local_ip, local_port = s.getsockname()
            other_ip = second if local_ip == first else first
            other_port = 3479 if local_port == 3478 else 3478
            reply_ip = other_ip if change & 4 else local_ip
            reply_port = other_port if change & 2 else local_port
            body = (attribute(0x0001, client_ip, client_port)            # MAPPED-ADDRESS
                    + attribute(0x0020, client_ip, client_port, True)    # XOR-MAPPED-ADDRESS
                    + attribute(0x802C, other_ip, other_port))           # OTHER-ADDRESS
            header = struct.pack("!HH", 0x0101, len(body)) + data[4:20]
            sockets[(reply_ip, reply_port)].sendto(header + body, (client_ip, client_port))


if __name__ == "__main__":
    main()
