#!/usr/bin/python3
"""Folders whose files fail to be written past a number of bytes, as a
failing disk or a share that drops part way does: the end-to-end cases'
stand-in for such a device (FUSE, through Debian's python3-fusepy).

usage: failing_fs.py BACKING MOUNTPOINT

The mount point shows the files of BACKING. Each folder at its top is a disk
of its own, whose name starts with the bytes that each of its files takes:
in "47.12.0", a file takes its first 47 bytes. A write that would pass them
writes the part that fits and returns that count, and every later write
fails with EIO. On a disk named "close..." (a share that stores a file as
it is closed) every write and sync succeeds, and the close fails with EIO,
the file's bytes lost: empty afterwards. One server serves a whole run of cases, each case's disk a
new folder (bound where the case wants it), as starting one a case costs
more than the case. It stays in the foreground until the mount point is
unmounted.
"""
import errno
import os
import sys

import fusepy


class FailingDisks(fusepy.Operations):
    def __init__(self, backing):
        self.backing = backing

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        return {key: getattr(st, key) for key in (
            "st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def truncate(self, path, length, fh=None):
        os.truncate(self._path(path), length)

    def read(self, path, size, offset, fh):
        os.lseek(fh, offset, os.SEEK_SET)
        return os.read(fh, size)

    def write(self, path, data, offset, fh):
        disk, _, inside = path.lstrip("/").partition("/")
        limit = disk.split(".")[0]
        # A file at the top is on no disk.
        if not inside or not (limit.isdigit() or limit == "close"):
            raise fusepy.FuseOSError(errno.EIO)
        if limit == "close":
            os.lseek(fh, offset, os.SEEK_SET)
            return os.write(fh, data)
        room = int(limit) - offset
        if room <= 0:
            raise fusepy.FuseOSError(errno.EIO)
        os.lseek(fh, offset, os.SEEK_SET)
        return os.write(fh, data[:room])

    def flush(self, path, fh):
        # Each close of a file flushes it: on a closing disk, a file written
        # to is lost and the close fails.
        if path.lstrip("/").startswith("close.") and os.fstat(fh).st_size > 0:
            os.ftruncate(fh, 0)
            raise fusepy.FuseOSError(errno.EIO)
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def unlink(self, path):
        os.unlink(self._path(path))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    backing, mountpoint = sys.argv[1], sys.argv[2]
    # direct_io: every write reaches this process as the program made it, so
    # that a short count goes back to the program unchanged.
    fusepy.FUSE(FailingDisks(os.path.realpath(backing)), mountpoint, foreground=True,
                nothreads=True, direct_io=True)


if __name__ == "__main__":
    main()
