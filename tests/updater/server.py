"""Loopback HTTP server for the updater and update-check tests.

Usage: server.py <folder>. Binds 127.0.0.1 on a free port and prints it.
Files under <folder>/pkg are served at /pkg/<name>. POSTs to
/update/CheckVersion.php and /up.php answer with the bytes of
<folder>/answer (default "0"). /r/<n>/<path> redirects n times (302) before
/<path>; /loop redirects to itself; /status/<code> answers that code; /slow/<n>
sends n bytes, one every 0.8 s; /cookie sets a cookie.
Every request is appended to <folder>/log.jsonl. A request line in absolute
form (as a proxy receives it) is served the same and logged as proxied.
"""
import email.parser
import email.policy
import http.server
import json
import os
import sys
import time
import urllib.parse

ROOT = sys.argv[1]


def log(entry):
    with open(os.path.join(ROOT, "log.jsonl"), "a", encoding="utf-8") as f:
        f.write(json.dumps(entry, ensure_ascii=False) + "\n")


def parse_form(content_type, body):
    msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    parts = []
    for part in msg.iter_parts():
        payload = part.get_payload(decode=True) or b""
        parts.append({
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "type": part.get_content_type() if part.get("Content-Type") else None,
            "size": len(payload),
            "text": payload.decode("utf-8", "replace") if part.get_filename() is None else None,
        })
    return parts


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def target(self):
        proxied = self.path.startswith("http://")
        path = urllib.parse.urlsplit(self.path).path if proxied else self.path.split("?")[0]
        return path, proxied

    def send(self, code, body=b"", headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def route(self, method, body=b""):
        path, proxied = self.target()
        entry = {"method": method, "path": path, "proxied": proxied,
                 "agent": self.headers.get("User-Agent"), "accept": self.headers.get("Accept"),
                 "cookie": self.headers.get("Cookie")}
        ctype = self.headers.get("Content-Type", "")
        if method == "POST" and ctype.startswith("multipart/form-data"):
            entry["parts"] = parse_form(ctype, body)
        log(entry)
        pieces = path.strip("/").split("/")
        if pieces[0] == "r" and len(pieces) >= 2:
            n = int(pieces[1])
            rest = "/".join(pieces[2:])
            location = "/r/%d/%s" % (n - 1, rest) if n > 1 else "/" + rest
            return self.send(302, headers=[("Location", location)])
        if path == "/loop":
            return self.send(302, headers=[("Location", "/loop")])
        if pieces[0] == "slow" and len(pieces) == 2:
            n = int(pieces[1])
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            try:
                for _ in range(n):
                    self.wfile.write(b"1")
                    self.wfile.flush()
                    time.sleep(0.8)
            except OSError:
                pass  # the client gave up
            return None
        if path == "/cookie":
            return self.send(200, b"ok", [("Set-Cookie", "session=abc; Path=/")])
        if pieces[0] == "status":
            return self.send(int(pieces[1]), b"status")
        if pieces[0] == "pkg" and len(pieces) == 2 and method == "GET":
            name = os.path.join(ROOT, "pkg", os.path.basename(pieces[1]))
            if not os.path.isfile(name):
                return self.send(404, b"not found")
            with open(name, "rb") as f:
                return self.send(200, f.read(), [("Content-Type", "application/zip")])
        if method == "POST" and path in ("/update/CheckVersion.php", "/up.php"):
            answer = os.path.join(ROOT, "answer")
            data = b"0"
            if os.path.isfile(answer):
                with open(answer, "rb") as f:
                    data = f.read()
            return self.send(200, data, [("Content-Type", "text/html")])
        return self.send(404, b"not found")

    def do_GET(self):
        self.route("GET")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.route("POST", self.rfile.read(length))


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
