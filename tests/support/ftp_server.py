"""A loopback FTP resource server: one account per model folder below a root folder.

Usage: ftp_server.py ROOT [WRITE_LIMIT_BYTES_PER_SECOND] [PORT] [--accounts-from SERVER_XML]
Prints the port it listens on, then serves until it is terminated. The accounts, which the tests
write into their own Server.xml: vardex/vardex1 (ROOT/VARDEX), vardexii/vardex2 (ROOT/VARDEX-II) and
vardexhd/vardex3 (ROOT/VARDEX-HD). With --accounts-from, the accounts are those the program's
Server.xml names, for the same folders (Username1 VARDEX, Username VARDEX-II, Username2 VARDEX-HD).

Some names make the server hostile, as a broken or malicious one would be:
- a file named "misreported.dl" is listed 10 bytes longer than it is (a stale listing);
- a file named "huge.dl" is listed with a size of 25 digits;
- a folder named "Endless" is listed without end;
- a file named "overlong.dl" is listed at its size but sent without end;
- a file named "stalling.dl" is sent up to half its size, then the server falls silent, and a
  folder named "Stalling" is listed not at all: the data connection stays open without a byte. The
  moment a transfer falls silent, the server makes the file "stalled" in ROOT;
- a folder named "Dripping" is listed without end, a few bytes at a time, never silent for long;
- a file whose name begins with "giant" is listed with the size its content gives in digits and
  sent without end;
- a file named "trickling.dl" is sent a few bytes at a time, never silent for long;
- a folder named "VideoFlood" is listed with 20000 videos, each with its index file.
"""
import io
import itertools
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


HUGE_LINE = b"-rw-r--r--   1 owner    group    1111111111111111111111111 Jan 01 12:00 huge.dl\r\n"


class EndlessFile(io.RawIOBase):
    name = "endless"

    def readable(self):
        return True

    def read(self, size=-1):
        return b"o" * (size if size and size > 0 else 65536)


class TricklingFile(io.FileIO):
    """A file sent DRIP bytes at a time, ten sends a second."""
    drip = 4


class StallingFile(io.FileIO):
    """A file whose transfer falls silent half-way."""

    @property
    def stall_after(self):
        return os.fstat(self.fileno()).st_size // 2


class EndlessListing:
    """A listing without end; what a subclass sets tells the data channel how to send it."""

    def __init__(self):
        self._lines = endless_listing()

    def __iter__(self):
        return self

    def __next__(self):
        return next(self._lines)


class StallingListing(EndlessListing):
    """A listing that falls silent before its first line."""
    stall_after = 0


class DrippingListing(EndlessListing):
    """An endless listing sent DRIP bytes at a time, ten sends a second."""
    drip = 32


def video_flood_listing():
    for number in range(20000):
        for name in ("clip%d.ts" % number, "clip%d.tsi" % number):
            yield ("-rw-r--r--   1 owner    group          10 Jan 01 12:00 %s\r\n" % name).encode()


def endless_listing():
    for number in itertools.count():
        yield ("-rw-r--r--   1 owner    group          10 Jan 01 12:00 entry%d.dl\r\n"
               % number).encode()


class HostileFS(AbstractedFS):
    def _misreport(self, path, result):
        name = os.path.basename(path)
        fields = list(result)
        if name == "misreported.dl":
            fields[6] += 10
        elif name.startswith("giant"):
            with open(path) as giant:
                fields[6] = int(giant.read())
        return os.stat_result(fields)

    def stat(self, path):
        return self._misreport(path, super().stat(path))

    def lstat(self, path):
        return self._misreport(path, super().lstat(path))

    def format_list(self, basedir, listing, ignore_err=True):
        if os.path.basename(os.path.normpath(basedir)) == "Endless":
            return endless_listing()
        if os.path.basename(os.path.normpath(basedir)) == "Stalling":
            return StallingListing()
        if os.path.basename(os.path.normpath(basedir)) == "Dripping":
            return DrippingListing()
        if os.path.basename(os.path.normpath(basedir)) == "VideoFlood":
            return video_flood_listing()
        lines = super().format_list(basedir, listing, ignore_err)
        return (HUGE_LINE if line.endswith(b" huge.dl\r\n") else line for line in lines)

    def open(self, filename, mode):
        name = os.path.basename(filename)
        if (name == "overlong.dl" or name.startswith("giant")) and "r" in mode:
            return EndlessFile()
        if name == "trickling.dl" and "r" in mode:
            return TricklingFile(filename, "r")
        if name == "stalling.dl" and "r" in mode:
            return StallingFile(filename, "r")
        return super().open(filename, mode)


class HostileDTPHandler(ThrottledDTPHandler):
    """Sends what a stalling file or listing allows, then falls silent: the channel leaves the
    event loop, so the connection stays open and the rest of the server goes on serving."""
    stall_marker = None

    def push_with_producer(self, producer):
        source = getattr(producer, "file", None) or getattr(producer, "iterator", None)
        self._stall_after = getattr(source, "stall_after", None)
        self._drip = getattr(source, "drip", None)
        if self._drip:
            self.write_limit = self._drip * 10
        super().push_with_producer(producer)

    def send(self, data):
        if getattr(self, "_drip", None):
            data = data[:self._drip]
        stall_after = getattr(self, "_stall_after", None)
        if stall_after is None:
            return super().send(data)
        room = stall_after - self.tot_bytes_sent
        if room <= 0:
            self.del_channel()
            open(self.stall_marker, "w").close()
            return 0
        return super().send(data[:room])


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
    handler.abstracted_fs = HostileFS
    handler.auth_failed_timeout = 0.1
    HostileDTPHandler.write_limit = write_limit
    HostileDTPHandler.stall_marker = os.path.join(root, "stalled")
    handler.dtp_handler = HostileDTPHandler
    server = FTPServer(("127.0.0.1", port), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
