#!/usr/bin/env python3
"""Writes the page's service worker for the build in a folder: the list of
the folder's files with their SHA-256, and the build's name, a hash of the
worker and of all of them, put into service-worker.js.in.

    make-offline.py FOLDER

writes FOLDER/service-worker.js. Every file of the folder is listed but the
worker itself and ZIP files (the folder packed, for download, which the page
never asks for). Any change to any file changes the worker, so browsers see
a new build.
"""
import hashlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, "service-worker.js.in")
WORKER = "service-worker.js"


def files_of(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in files:
            path = os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
            if path != WORKER and not name.endswith(".zip"):
                found.append(path)
    return sorted(found)


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-offline.py FOLDER")
    folder = sys.argv[1]
    with open(TEMPLATE, encoding="utf-8") as f:
        template = f.read()
    files = [[name, sha256_of(os.path.join(folder, name))] for name in files_of(folder)]
    if "index.html" not in (name for name, _ in files):
        sys.exit(f"make-offline.py: {folder} has no index.html")
    build = hashlib.sha256(template.encode())
    for name, digest in files:
        build.update(f"{name}\0{digest}\n".encode())
    listing = "[\n" + "".join(f"  {json.dumps(entry)},\n" for entry in files) + "]"
    worker = template.replace("@BUILD@", build.hexdigest()[:20]).replace("@FILES@", listing)
    with open(os.path.join(folder, WORKER), "w", encoding="utf-8") as f:
        f.write(worker)


if __name__ == "__main__":
    main()
