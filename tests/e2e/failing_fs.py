#!/usr/bin/python3
"""A folder whose files fail to be written past a number of bytes, as a
failing disk or a share that drops part way does: the end-to-end cases'
stand-in for such a device (FUSE, through Debian's python3-fusepy).

usage: failing_fs.py BACKING MOUNTPOINT BYTES

The mount point shows the files of BACKING. Each file takes its first BYTES
bytes: a write that would pass them writes the part that fits and returns
that count, and every later write fails with EIO. It stays in the
foreground until the mount point is unmounted (fusermount3 -u).
"""
import errno
import os
import sys

import fusepy


class FailingFolder(fusepy.Operations):
    def __init__(self, backing, limit):
        self.backing = backing
        self.limit = limit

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
        room = self.limit - offset
        if room <= 0:
            raise fusepy.FuseOSError(errno.EIO)
        os.lseek(fh, offset, os.SEEK_SET)
        return os.write(fh, data[:room])

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def unlink(self, path):
        os.unlink(self._path(path))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.split("\n\n")[1])
    backing, mountpoint, limit = sys.argv[1], sys.argv[2], int(sys.argv[3])
    # direct_io: every write reaches this process as the program made it, so
    # that a short count goes back to the program unchanged.
    fusepy.FUSE(FailingFolder(os.path.realpath(backing), limit), mountpoint, foreground=True,
                nothreads=True, direct_io=True)


if __name__ == "__main__":
    main()
