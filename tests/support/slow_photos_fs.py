#!/usr/bin/python3
"""A file system of photos that are slow to read, for the renderer's tests.

    slow_photos_fs.py PHOTO MOUNTPOINT LOG [--direct]

Serves the bytes of PHOTO as two files:
  /slow/photo.jpg    read at 4 KB a second
  /stall/photo.jpg   never answers a read
Each read that starts is logged to LOG as "read PATH OFFSET", so that a
test knows when the reader is inside one. With --direct the files bypass
the page cache: a reader then waits in the kernel where no signal, not
even SIGKILL, gets it out until the read is answered. Runs in the foreground until it
is killed; the test unmounts the folder afterwards.
"""
import errno
import stat
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations

FOLDERS = ("slow", "stall")


class SlowPhotos(Operations):
    def __init__(self, photo, log):
        with open(photo, "rb") as f:
            self.data = f.read()
        self.log = open(log, "a", buffering=1)
        self.logged = threading.Lock()  # not "lock": that is an operation

    def getattr(self, path, fh=None):
        parts = [p for p in path.split("/") if p]
        if not parts or (len(parts) == 1 and parts[0] in FOLDERS):
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        if len(parts) == 2 and parts[0] in FOLDERS and parts[1] == "photo.jpg":
            return dict(st_mode=stat.S_IFREG | 0o644, st_nlink=1, st_size=len(self.data))
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        if path == "/":
            return [".", ".."] + list(FOLDERS)
        return [".", "..", "photo.jpg"]

    def open(self, path, flags):
        return 0

    def read(self, path, size, offset, fh):
        with self.logged:
            self.log.write("read %s %d\n" % (path, offset))
        if path.startswith("/stall/"):
            while True:
                time.sleep(3600)
        chunk = self.data[offset:offset + size]
        time.sleep(len(chunk) / 4096.0)
        return chunk


if __name__ == "__main__":
    photo, mountpoint, log = sys.argv[1:4]
    direct = sys.argv[4:] == ["--direct"]
    FUSE(SlowPhotos(photo, log), mountpoint, foreground=True, nothreads=False, direct_io=direct)
