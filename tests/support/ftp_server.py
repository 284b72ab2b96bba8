"""A loopback FTP resource server: one account per model folder below a root folder.

Usage: ftp_server.py ROOT [WRITE_LIMIT_BYTES_PER_SECOND] [PORT]
Prints the port it listens on, then serves until it is terminated. The accounts, which the tests
write into their own Server.xml: vardex/vardex1 (ROOT/VARDEX), vardexii/vardex2 (ROOT/VARDEX-II) and
vardexhd/vardex3 (ROOT/VARDEX-HD). A file named "misreported.dl" is listed 10 bytes longer
than it is, as a server with a stale listing would.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

ACCOUNTS = (("vardex", "vardex1", "VARDEX"),
            ("vardexii", "vardex2", "VARDEX-II"),
            ("vardexhd", "vardex3", "VARDEX-HD"))


class MisreportingFS(AbstractedFS):
    def _misreport(self, path, result):
        if os.path.basename(path) != "misreported.dl":
            return result
        fields = list(result)
        fields[6] += 10
        return os.stat_result(fields)

    def stat(self, path):
        return self._misreport(path, super().stat(path))

    def lstat(self, path):
        return self._misreport(path, super().lstat(path))


def main():
    root = sys.argv[1]
    write_limit = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    port = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    for user, password, folder in ACCOUNTS:
        home = os.path.join(root, folder)
        os.makedirs(home, exist_ok=True)
        authorizer.add_user(user, password, home, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = MisreportingFS
    handler.auth_failed_timeout = 0.1
    if write_limit > 0:
        dtp = ThrottledDTPHandler
        dtp.write_limit = write_limit
        handler.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", port), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
