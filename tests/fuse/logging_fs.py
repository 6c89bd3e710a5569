#!/usr/bin/python3
"""A FUSE file system for tests: passes every call through to a folder and
logs the calls that decide what reaches the disk, one line each:

    <call> TAB <inode in the folder> TAB <path> [TAB <second path>]

A read's line ends in the bytes it gave.

The inode is the backing file's, so a file is followed through its renames
and links. Runs in the foreground until it is unmounted.

Usage: logging_fs.py FOLDER MOUNTPOINT LOG [--no-links] [--keep-direct] [--read-rate=BYTES] [--direct-io]
                   [--write-delay=SECONDS] [--other-bytes] [--subtype=NAME]
                   [--fail-writes-after=BYTES] [--hang-writes-after=BYTES]
  --no-links         refuse hard links (EPERM), as exFAT and FAT do
  --keep-direct      refuse every read and write on a file the caller opened
                     with O_DIRECT (EINVAL), as a plain pass-through does that
                     opens the backing file with it and reads into unaligned
                     buffers; whether the backing folder takes direct reads
                     (ext4 refuses them there, a tmpfs does not) does not
                     matter then
  --read-rate=BYTES  give at most this many bytes a second, all reads
                     together: a slow card
  --direct-io        no page cache: every read a program makes is a read
                     logged here, as from a card that nothing is cached of
  --write-delay=SECONDS  each write takes this long more, a slow disk; its
                     line then ends in two more fields, when it began and
                     ended (CLOCK_MONOTONIC, nanoseconds), so that writes to
                     two of these can be told apart in time
  --other-bytes      every read gives other bytes than were written (its
                     first byte turned over), as a stick that loses what it
                     is given: every check of a copy on it fails
  --subtype=NAME     the mount table's type is fuse.NAME ("gvfsd-fuse": a
                     desktop share)
  --fail-writes-after=BYTES  once this many bytes are written, every write
                     and flush fails (EIO), as a disk pulled half-way
  --hang-writes-after=BYTES  once this many bytes are written, writes and
                     flushes never answer, as a share whose server went away
"""

import errno
import os
import sys
import threading
import time

try:
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:
    try:
        from fuse import FUSE, FuseOSError, Operations
    except ImportError:
        sys.stderr.write("fusepy (python3-fusepy) is not installed\n")
        sys.exit(77)


class LoggingPassthrough(Operations):
    use_ns = True

    def __init__(self, root, log_path, links, read_rate=0, keep_direct=False, write_delay=0.0, other_bytes=False):
        self.root = os.path.realpath(root)
        self.counting = threading.Lock()
        self.bytes_written = 0
        self.fail_after = None
        self.hang_after = None
        self.other_bytes = other_bytes
        self.write_delay = write_delay
        self.links = links
        self.read_rate = read_rate
        self.keep_direct = keep_direct
        self.direct = set()  # the handles opened with O_DIRECT
        # Reads side by side take their turns at the rate.
        self.reading = threading.Lock()
        self.log_fd = os.open(log_path, os.O_WRONLY | os.O_CREAT | os.O_APPEND | os.O_TRUNC, 0o644)
        # A rename and the lines around it are told in the order they happen.
        self.naming = threading.Lock()

    def _full(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def _log(self, call, ino, *paths):
        line = "\t".join([call, str(ino)] + list(paths)) + "\n"
        os.write(self.log_fd, line.encode("utf-8", "surrogateescape"))

    def _ino(self, path):
        try:
            return os.lstat(self._full(path)).st_ino
        except OSError:
            return 0

    # What a file is.

    def getattr(self, path, fh=None):
        st = os.lstat(self._full(path))
        keys = ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_ino")
        attrs = {key: getattr(st, key) for key in keys}
        for key in ("st_atime", "st_mtime", "st_ctime"):
            attrs[key] = getattr(st, key + "_ns") if hasattr(st, key + "_ns") else getattr(st, key) * 10**9
        return attrs

    def access(self, path, mode):
        if not os.access(self._full(path), mode):
            raise FuseOSError(errno.EACCES)

    def statfs(self, path):
        sv = os.statvfs(self._full(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
                "f_frsize", "f_namemax")
        return {key: getattr(sv, key) for key in keys}

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._full(path), uid, gid)

    def utimens(self, path, times=None):
        if times is None:
            os.utime(self._full(path))
        else:
            os.utime(self._full(path), ns=times)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh, length)
        else:
            os.truncate(self._full(path), length)

    # Folders.

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._full(path))

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def fsyncdir(self, path, datasync, fh):
        fd = os.open(self._full(path), os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(fd)
            self._log("fsyncdir", os.fstat(fd).st_ino, path)
        finally:
            os.close(fd)
        return 0

    # Names.

    def rename(self, old, new):
        with self.naming:
            os.rename(self._full(old), self._full(new))
            self._log("rename", self._ino(new), old, new)

    def link(self, target, source):
        if not self.links:
            raise FuseOSError(errno.EPERM)
        with self.naming:
            os.link(self._full(source), self._full(target))
            self._log("link", self._ino(target), source, target)

    def unlink(self, path):
        with self.naming:
            ino = self._ino(path)
            os.unlink(self._full(path))
            self._log("unlink", ino, path)

    def symlink(self, target, source):
        os.symlink(source, self._full(target))

    def readlink(self, path):
        return os.readlink(self._full(path))

    # Contents. Direct reads are the kernel's business: the daemon reads
    # through the backing folder's cache, as a driver reads through its own.

    def create(self, path, mode, fi=None):
        with self.naming:
            fd = os.open(self._full(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)
            self._log("create", os.fstat(fd).st_ino, path)
        return fd

    def open(self, path, flags):
        # The backing file never gets O_DIRECT: some folders take it and some
        # do not, and the refusal is told here the same on each.
        fd = os.open(self._full(path), flags & ~(os.O_CREAT | os.O_EXCL | os.O_TRUNC | os.O_DIRECT))
        if self.keep_direct and flags & os.O_DIRECT:
            self.direct.add(fd)
        self._log("open", os.fstat(fd).st_ino, path)
        return fd

    def _refuse_direct(self, fh):
        if fh in self.direct:
            raise FuseOSError(errno.EINVAL)

    def read(self, path, size, offset, fh):
        self._refuse_direct(fh)
        data = os.pread(fh, size, offset)
        if self.read_rate > 0:
            with self.reading:
                time.sleep(len(data) / self.read_rate)
        self._log("read", os.fstat(fh).st_ino, path or "-", str(len(data)))
        if self.other_bytes and data:
            data = bytes([data[0] ^ 0xFF]) + data[1:]
        return data

    def _written(self, size):
        with self.counting:
            self.bytes_written += size
            total = self.bytes_written
        if self.fail_after is not None and total > self.fail_after:
            raise FuseOSError(errno.EIO)
        if self.hang_after is not None and total > self.hang_after:
            threading.Event().wait()

    def write(self, path, data, offset, fh):
        self._refuse_direct(fh)
        self._written(len(data))
        began = time.monotonic_ns()
        written = os.pwrite(fh, data, offset)
        if self.write_delay > 0:
            time.sleep(self.write_delay)
            self._log("write", os.fstat(fh).st_ino, path or "-", str(began), str(time.monotonic_ns()))
        else:
            self._log("write", os.fstat(fh).st_ino, path or "-")
        return written

    def flush(self, path, fh):
        self._log("flush", os.fstat(fh).st_ino, path or "-")
        return 0

    def fsync(self, path, datasync, fh):
        self._written(0)
        if datasync:
            os.fdatasync(fh)
        else:
            os.fsync(fh)
        self._log("fsync", os.fstat(fh).st_ino, path or "-")
        return 0

    def release(self, path, fh):
        self.direct.discard(fh)
        os.close(fh)
        return 0


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 3:
        sys.stderr.write(__doc__)
        return 2
    folder, mountpoint, log = args
    rate = [int(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--read-rate=")]
    delay = [float(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--write-delay=")]
    def number(prefix):
        values = [int(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith(prefix)]
        return values[-1] if values else None

    subtype = [a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--subtype=")]
    ops = LoggingPassthrough(folder, log, links="--no-links" not in sys.argv, read_rate=rate[-1] if rate else 0,
                             keep_direct="--keep-direct" in sys.argv, write_delay=delay[-1] if delay else 0.0,
                             other_bytes="--other-bytes" in sys.argv)
    ops.fail_after = number("--fail-writes-after=")
    ops.hang_after = number("--hang-writes-after=")
    options = {"direct_io": True} if "--direct-io" in sys.argv else {}
    if delay:
        # Writes in large pieces, as to a disk, rather than a page at a time.
        options["big_writes"] = True
    FUSE(ops, mountpoint, foreground=True, nothreads=False, fsname="tollivander-test",
         subtype=subtype[-1] if subtype else "loggingfs", **options)
    return 0


if __name__ == "__main__":
    sys.exit(main())
