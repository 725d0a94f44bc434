#!/usr/bin/env python3
"""A hostile home router for the NAT lab: answers SSDP, serves a device description and SOAP, and
NAT-PMP, each the way a test asks (too many answers, answers too large or too slow, outside
addresses nobody can reach). It runs in the lab's router namespace at 192.168.77.1 and prints one
line per request it gets, so the test counts what the program asked; "ready" once it listens."""
import argparse
import socket
import struct
import sys
import threading
import time

ROUTER = "192.168.77.1"
HTTP_PORT = 5000
WANIP = "urn:schemas-upnp-org:service:WANIPConnection:1"

DESCRIPTION = """<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0"><specVersion><major>1</major><minor>0</minor></specVersion>
<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
<friendlyName>hostile</friendlyName><deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>
<serviceType>%s</serviceType><serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>
<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL>
</service></serviceList></device></deviceList></device></deviceList></device></root>
"""
# A device that offers no port forwarding: a media server.
NOT_A_GATEWAY = DESCRIPTION.replace(WANIP, "urn:schemas-upnp-org:service:ContentDirectory:1")

HUGE = 300 * 1024 * 1024

lock = threading.Lock()


def say(line):
    with lock:
        print(line, flush=True)


def soap(action, inner=""):
    return ('<?xml version="1.0"?>\r\n<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body><u:%sResponse xmlns:u="%s">'
            '%s</u:%sResponse></s:Body></s:Envelope>\r\n' % (action, WANIP, inner, action)).encode()


def send_huge(conn, chunked):
    """Endless bytes as fast as the program reads them, with a length far past any description, or
    as chunks without end."""
    if chunked:
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n")
        piece = b"4000\r\n" + b"<" * 0x4000 + b"\r\n"
    else:
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n\r\n" % HUGE)
        piece = b"<" * 65536
    sent = 0
    while sent < HUGE:
        conn.sendall(piece)
        sent += len(piece)


def send_drip(conn, body):
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n\r\n" % len(body))
    for b in body:
        conn.sendall(bytes([b]))
        time.sleep(1)


def answer(conn, mode, body):
    if mode == "huge-length":
        send_huge(conn, False)
    elif mode == "huge-chunked":
        send_huge(conn, True)
    elif mode == "drip":
        send_drip(conn, body)
    else:
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n\r\n" % len(body) + body)


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        more = conn.recv(4096)
        if not more:
            return None, {}, b""
        data += more
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0"))
    while len(body) < length:
        more = conn.recv(4096)
        if not more:
            break
        body += more
    return lines[0], headers, body


def serve_http(conn, args):
    try:
        request, headers, _ = read_request(conn)
        if request is None:
            return
        method, path = request.split(" ")[:2]
        if method == "GET":
            say("http GET " + path)
            page = NOT_A_GATEWAY if args.description == "not-a-gateway" else DESCRIPTION % WANIP
            answer(conn, args.description, page.encode())
            return
        action = headers.get("soapaction", "").strip('"').split("#")[-1]
        say("soap " + action)
        if action == "GetExternalIPAddress":
            body = soap(action, "<NewExternalIPAddress>%s</NewExternalIPAddress>" % args.external)
        else:
            body = soap(action)
        answer(conn, args.soap, body)
    except OSError:
        pass  # the program hung up on us, as it should
    finally:
        conn.close()


def http_server(args, listener):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve_http, args=(conn, args), daemon=True).start()


def ssdp_server(args, sock):
    answered = set()
    while True:
        data, sender = sock.recvfrom(2048)
        if not data.startswith(b"M-SEARCH"):
            continue
        say("ssdp search")
        # The whole flood goes to the first search of each asker.
        if sender in answered:
            continue
        answered.add(sender)
        for i in range(args.answers):
            location = "http://%s:%d/desc%d.xml" % (args.location_host, HTTP_PORT, i % args.locations)
            reply = ("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: urn:hostile:%d\r\n"
                     "USN: uuid:hostile-%d\r\nLOCATION: %s\r\n\r\n" % (i, i, location))
            sock.sendto(reply.encode(), sender)


def natpmp_server(args, sock):
    while True:
        data, sender = sock.recvfrom(64)
        if len(data) < 2 or data[0] != 0:
            continue
        epoch = int(time.monotonic()) & 0xFFFFFFFF
        if data[1] == 0:
            say("natpmp public")
            sock.sendto(struct.pack("!BBHI", 0, 128, 0, epoch) + socket.inet_aton(args.natpmp), sender)
        elif data[1] in (1, 2) and len(data) >= 12:
            private, public, lifetime = struct.unpack("!HHI", data[4:12])
            say("natpmp map %d %d" % (private, lifetime))
            sock.sendto(struct.pack("!BBHIHHI", 0, 128 + data[1], 0, epoch, private, public or private,
                                    lifetime), sender)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--answers", type=int, default=1, help="SSDP answers to each asker")
    p.add_argument("--locations", type=int, default=1, help="distinct descriptions among them")
    p.add_argument("--location-host", default=ROUTER, help="where the answers say the description is")
    p.add_argument("--description", default="good",
                   choices=["good", "huge-length", "huge-chunked", "drip", "not-a-gateway"])
    p.add_argument("--soap", default="good", choices=["good", "huge-length", "huge-chunked", "drip"])
    p.add_argument("--external", default="198.51.100.1", help="the outside address UPnP tells")
    p.add_argument("--natpmp", default=None, help="answer NAT-PMP, telling this outside address")
    args = p.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((ROUTER, HTTP_PORT))
    listener.listen(64)
    threading.Thread(target=http_server, args=(args, listener), daemon=True).start()

    ssdp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    ssdp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    ssdp.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4 * 1024 * 1024)
    ssdp.bind(("", 1900))
    ssdp.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton("239.255.255.250") + socket.inet_aton(ROUTER))
    threading.Thread(target=ssdp_server, args=(args, ssdp), daemon=True).start()

    if args.natpmp:
        natpmp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        natpmp.bind((ROUTER, 5351))
        threading.Thread(target=natpmp_server, args=(args, natpmp), daemon=True).start()

    say("ready")
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    sys.exit(main())
