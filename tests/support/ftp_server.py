"""A loopback FTP resource server: one account per model folder below a root folder.

Usage: ftp_server.py ROOT [WRITE_LIMIT_BYTES_PER_SECOND] [PORT] [--accounts-from SERVER_XML]
Prints the port it listens on, then serves until it is terminated. The accounts, which the tests
write into their own Server.xml: vardex/vardex1 (ROOT/VARDEX), vardexii/vardex2 (ROOT/VARDEX-II) and
vardexhd/vardex3 (ROOT/VARDEX-HD). With --accounts-from, the accounts are those the program's
Server.xml names, for the same folders (Username1 VARDEX, Username VARDEX-II, Username2 VARDEX-HD). A file named "misreported.dl" is listed 10 bytes longer
than it is, as a server with a stale listing would.
"""
import logging
import os
import sys
import re

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

ACCOUNTS = (("vardex", "vardex1", "VARDEX"),
            ("vardexii", "vardex2", "VARDEX-II"),
            ("vardexhd", "vardex3", "VARDEX-HD"))


def accounts_from(server_xml):
    # The program's settings files name elements with digits, which no XML parser here accepts.
    with open(server_xml, encoding="utf-8", errors="replace") as settings_file:
        settings = settings_file.read()

    def text(key):
        found = re.search("<%s>([^<]*)</%s>" % (key, key), settings)
        return found.group(1).strip() if found else ""
    return ((text("Username1"), text("Password1"), "VARDEX"),
            (text("Username"), text("Password"), "VARDEX-II"),
            (text("Username2"), text("Password2"), "VARDEX-HD"))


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
    args = sys.argv[1:]
    accounts = ACCOUNTS
    if "--accounts-from" in args:
        at = args.index("--accounts-from")
        accounts = accounts_from(args[at + 1])
        del args[at:at + 2]
    root = args[0]
    write_limit = int(args[1]) if len(args) > 1 else 0
    port = int(args[2]) if len(args) > 2 else 0
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    for user, password, folder in accounts:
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
