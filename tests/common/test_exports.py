#!/usr/bin/env python3
"""The seventeen exports of ostrivel_common from Python with ctypes, as the
scripting side binds them: the library is copied into a bpy_ostrivel tree
beside a session cookie file and talks to an HTTPS stand-in on 127.0.0.1
(service, object store) trusted through a CA made here. Argument: the
build's bin folder."""
import ctypes
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.getcwd(), "bin")
WORK = tempfile.mkdtemp(prefix="ostrivel-py-")
COOKIE = "sid=py-session;"


def make_certificates():
    """A CA and a certificate for 127.0.0.1 that it signs."""
    def run(*args):
        subprocess.run(["openssl", *args], cwd=WORK, check=True, capture_output=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=ostrivel python test ca")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(WORK, "san.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "san.ext")


class Service(http.server.BaseHTTPRequestHandler):
    """Service and object store in one: records every request, answers by path."""
    protocol_version = "HTTP/1.1"
    requests = []
    objects = {}
    credentials = {"path": "/1D/objectsdata/py-batch.gz", "region": "ap-local",
                   "tempAccessKeyId": "AKIDpy", "tempAccessKeySecret": "py-secret-key",
                   "securityToken": "py-token", "physicalBucketName": "models-1250"}
    replies = {
        "/ostrivel/graphql": {"data": {"ok": True}},
        "/ostrivel/getRenderDesign": {"d": {"obsRenderDesignId": "rd1", "bizTypeId": 5,
                                            "scenarioId": 6}},
        "/api/info/global": {"user": {"email": "py@ostrivel.example"}},
        "/ostrivel/render": {"d": True},
        "/ostrivel/api/diff": {"a": True, "b": False},
        "/ostrivel/objects/asyncresult/batch": {"u1": "done"},
    }

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind="application/json"):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        url = urllib.parse.urlsplit(self.path)
        Service.requests.append({"method": self.command, "path": url.path, "query": url.query,
                                 "headers": dict(self.headers), "body": body})
        if self.command == "PUT":
            # The C++ suites check the signature; here only its form and the token.
            auth = self.headers.get("Authorization", "")
            if not auth.startswith("q-sign-algorithm=sha1&q-ak=AKIDpy&") or \
                    self.headers.get("x-cos-security-token") != "py-token":
                return self.answer(403, "<Error><Code>AccessDenied</Code></Error>",
                                   "application/xml")
            Service.objects[url.path] = body
            return self.answer(200, "")
        if url.path == "/ostrivel/api/uploadobject/sts":
            return self.answer(200, json.dumps(Service.credentials))
        if url.path in ("/ostrivel/objects", "/ostrivel/objects/async"):
            return self.answer(200, json.dumps({"bytes": len(body)}))
        if url.path in Service.replies:
            return self.answer(200, json.dumps(Service.replies[url.path]))
        return self.answer(404, "{}")

    do_GET = do_POST = do_PUT = handle_any


def start_service():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Service)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(WORK, "server.pem"), os.path.join(WORK, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


make_certificates()
SERVER = start_service()
HOST = "127.0.0.1:%d" % SERVER.server_address[1]
OPENED = os.path.join(WORK, "opened.txt")
with open(os.path.join(WORK, "open-url"), "w") as opener:
    opener.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % OPENED)
os.chmod(os.path.join(WORK, "open-url"), 0o700)
os.environ.update({
    "OSTRIVEL_HOST_PRODUCTION": HOST, "OSTRIVEL_HOST_BETA": HOST, "OSTRIVEL_HOST_TEST": HOST,
    "OSTRIVEL_CA_BUNDLE": os.path.join(WORK, "ca.pem"),
    "OSTRIVEL_COOKIE_DOMAIN": ".ostrivel.example",
    "OSTRIVEL_URL_OPENER": os.path.join(WORK, "open-url"),
    "OSTRIVEL_COS_ENDPOINT": "https://%s/{bucket}" % HOST,
    "OSTRIVEL_COS_DEBUG_FILE": os.path.join(WORK, "cos-debug.txt"),
})

# The product tree: bpy_ostrivel/bin holds the library, the cookie file lies below
# bpy_ostrivel/temp_data as the login window writes it.
TREE = os.path.join(WORK, "root", "bpy_ostrivel")
os.makedirs(os.path.join(TREE, "bin"))
for name in ("ostrivel_common.so", "libwinhost.so"):
    shutil.copy(os.path.join(BIN, name), os.path.join(TREE, "bin", name))
os.makedirs(os.path.join(TREE, "temp_data", "cookies"))
# As the login window keeps it: the user's own file, mode 0600.
with open(os.open(os.path.join(TREE, "temp_data", "cookies", "OstrivelCookie.txt"),
                  os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "wb") as f:
    f.write(b"Cookie Name: sid\r\nCookie Value: py-session\r\n"
            b"Cookie Domain: .ostrivel.example\r\nCookie Path: /\r\n\r\n")

lib = ctypes.CDLL(os.path.join(TREE, "bin", "ostrivel_common.so"))

INT, TEXT, NEW_TEXT = ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p
# name: (argument types, result type); new texts come back as addresses (they
# become the caller's), constant texts as texts.
EXPORTS = {
    "CosTest": ([], None),
    "CreateStreamBranch": ([INT, TEXT, TEXT, TEXT], None),
    "CreateStreamBranchCommit": ([INT, TEXT, TEXT, TEXT, TEXT, TEXT, TEXT, INT], NEW_TEXT),
    "CreateUserStream": ([INT, TEXT, TEXT], None),
    "DeleteStreamBranch": ([INT, TEXT, TEXT], None),
    "DeleteUserStream": ([INT, TEXT], None),
    "GetDiffFromServer": ([INT, TEXT, TEXT], NEW_TEXT),
    "GetStreamBranchByType": ([INT, TEXT, INT], NEW_TEXT),
    "GetStreamBranches": ([INT, TEXT, INT], NEW_TEXT),
    "GetUploadDataStatus": ([INT, TEXT], NEW_TEXT),
    "GetUserAccountName": ([INT], NEW_TEXT),
    "GetUserStreams": ([INT, INT], NEW_TEXT),
    "OpenBrowser": ([INT, INT, TEXT, INT, INT], None),
    "OpenRenderViewer": ([INT, INT, TEXT, TEXT], TEXT),
    "SendRenderCommit": ([INT, TEXT], TEXT),
    "UnregisterHTTPStreamFactory": ([], None),
    "UploadDataToServer": ([INT, TEXT, TEXT, INT, INT, INT], NEW_TEXT),
}
for export_name, (argtypes, restype) in EXPORTS.items():
    fn = getattr(lib, export_name)
    fn.argtypes = argtypes
    fn.restype = restype


# A new text is a new[] block that became the caller's: read, then freed as C++ callers free it,
# with the operator delete[] that the library itself resolves (the sanitizer's, under one).
delete_array = lib._ZdaPv
delete_array.argtypes = [ctypes.c_void_p]
delete_array.restype = None


def text(address):
    assert address, "a new text is never null here"
    try:
        return ctypes.string_at(address).decode("utf-8")
    finally:
        delete_array(address)


class Exports(unittest.TestCase):
    def setUp(self):
        Service.requests.clear()
        Service.objects.clear()

    def only_request(self):
        self.assertEqual(len(Service.requests), 1, Service.requests)
        return Service.requests[0]

    def test_graphql_exports(self):
        calls = [
            lambda: lib.CreateStreamBranch(0, b"s1", b"main", "d\u00e9".encode()),
            lambda: self.assertEqual(text(lib.CreateStreamBranchCommit(
                1, b"s1", b"main", b"obj", b"msg", b"3dsmax", b"t1 t2", -1)),
                '{"data": {"ok": true}}'),
            lambda: lib.CreateUserStream(2, b"name", b"desc"),
            lambda: lib.DeleteStreamBranch(0, b"s1", b"b1"),
            lambda: lib.DeleteUserStream(0, b"s1"),
            lambda: self.assertIn("ok", text(lib.GetStreamBranchByType(0, b"s1", 3))),
            lambda: self.assertIn("ok", text(lib.GetStreamBranches(0, b"s1", 10))),
            lambda: self.assertIn("ok", text(lib.GetUserStreams(7, 10))),
        ]
        for call in calls:
            Service.requests.clear()
            call()
            request = self.only_request()
            self.assertEqual(request["path"], "/ostrivel/graphql")
            self.assertEqual(request["headers"].get("Cookie"), COOKIE)
            self.assertIn("query", json.loads(request["body"]))
        # A text that is not UTF-8 sends nothing and gives an empty text.
        Service.requests.clear()
        self.assertEqual(text(lib.CreateStreamBranchCommit(0, b"s", b"b", b"o", b"\xff", b"a",
                                                           b"", 0)), "")
        self.assertEqual(Service.requests, [])

    def test_render_and_account_exports(self):
        self.assertEqual(text(lib.GetUserAccountName(0)), "py@ostrivel.example")
        self.assertEqual(lib.SendRenderCommit(0, b"c 1"), b"Success")
        self.assertEqual(Service.requests[-1]["body"], b"commitId=c%201")
        if os.path.exists(OPENED):
            os.remove(OPENED)
        self.assertEqual(lib.OpenRenderViewer(0, 2, b"s", b"b"), b"Success")
        lib.OpenBrowser(1, 0, b"a b", -1, 0)
        # The openers run on their own once started: wait for both lines, in any order.
        deadline = time.monotonic() + 60
        lines = []
        while len(lines) < 2 and time.monotonic() < deadline:
            time.sleep(0.01)
            if os.path.exists(OPENED):
                with open(OPENED) as f:
                    lines = f.read().splitlines()
        self.assertEqual(sorted(lines), sorted([
                "https://%s/pub/tessar/fenrix/instant-design-page?renderdesignid=rd1"
                "&biztypeid=5&scenarioid=6" % HOST,
                "https://%s/pub/tool/render/instant-design-render?renderdesignid=a%%20b"
                "&biztypeid=-1&scenarioid=0" % HOST]))

    def test_diff_and_status(self):
        self.assertEqual(json.loads(text(lib.GetDiffFromServer(0, b"s 1", b" a  b "))),
                         {"a": True, "b": False})
        request = self.only_request()
        self.assertEqual(request["query"], "streamId=s%201")
        self.assertEqual(request["body"], b'{"objects":["a","b"]}')
        self.assertEqual(request["headers"].get("Cookie"), COOKIE)
        Service.requests.clear()
        self.assertEqual(json.loads(text(lib.GetUploadDataStatus(0, b"u1"))), {"u1": "done"})
        self.assertEqual(self.only_request()["body"], b'["u1"]')

    def test_direct_upload(self):
        block = b"\x1f\x8b\x00gz\x00"
        reply = text(lib.UploadDataToServer(2, b"s 1", block, len(block), 5, -1))
        self.assertEqual(json.loads(reply), {"bytes": len(block)})
        request = self.only_request()
        self.assertEqual(request["path"], "/ostrivel/objects/async")
        self.assertEqual(request["query"], "streamId=s%201&branchType=-1")
        self.assertEqual(request["body"], block)
        self.assertEqual(request["headers"].get("Content-Type"), "application/gzip")

    def test_storage_upload(self):
        block = bytes(range(256)) * 4096 + b"\x00"  # one byte above the test host's limit
        reply = text(lib.UploadDataToServer(2, b"s", block, len(block), 0, 1))
        self.assertEqual(json.loads(reply), {"bytes": 0})
        methods = [(r["method"], r["path"]) for r in Service.requests]
        self.assertEqual(methods, [("GET", "/ostrivel/api/uploadobject/sts"),
                                   ("PUT", "/models-1250/1D/objectsdata/py-batch.gz"),
                                   ("POST", "/ostrivel/objects")])
        self.assertEqual(Service.objects["/models-1250/1D/objectsdata/py-batch.gz"], block)
        self.assertEqual(Service.requests[2]["query"],
                         "streamId=s&branchType=1&path=%2F1D%2Fobjectsdata%2Fpy-batch.gz")

    def test_refusals_and_no_ops(self):
        self.assertEqual(text(lib.UploadDataToServer(0, b"s", b"abc", -1, 0, 0)),
                         "Error: Exception")
        self.assertIsNone(lib.CosTest())
        self.assertIsNone(lib.UnregisterHTTPStreamFactory())
        self.assertIsNone(lib.UnregisterHTTPStreamFactory())
        self.assertEqual(Service.requests, [])


if __name__ == "__main__":
    try:
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        SERVER.shutdown()
        shutil.rmtree(WORK, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)
