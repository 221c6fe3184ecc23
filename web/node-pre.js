// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program under node (pexa-node.js): compiled whole and optimised before
// it starts rather than tier by tier while it runs, so that --timedemo times
// the game and not the compiler; and the environment's PEXA_* variables (the
// resource folder, for one) reach the program. Files open as they do
// natively: without waiting when the program asks so (O_NONBLOCK).
(function () {
  const v8 = require('v8');
  v8.setFlagsFromString('--no-liftoff');
  v8.setFlagsFromString('--no-wasm-lazy-compilation');
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    for (const name of Object.keys(process.env)) {
      if (name.startsWith('PEXA_') || name === 'HOME' || name === 'XDG_CONFIG_HOME') ENV[name] = process.env[name];
    }
    // Without PEXA_RESOURCES, the resource files beside pexa-node.js (the
    // build tree's copy), as the desktop program finds them beside itself.
    const beside = require('path').join(__dirname, 'resources');
    if (!ENV.PEXA_RESOURCES && require('fs').existsSync(require('path').join(beside, 'strings.txt'))) {
      ENV.PEXA_RESOURCES = beside;
    }
  });
  // Emscripten drops O_NONBLOCK before node opens a file, so opening a named
  // pipe waited for its other end where the native program's open returns at
  // once and the program then refuses the pipe by name. Node gets the flag;
  // an output that is not a plain file (a pipe that has a reader, a device)
  // is then opened again blocking, as the native program makes it after its
  // check. Such a file has no position to write at: it is written in order.
  // The open asks node for the file's status once: Emscripten's own open
  // took it twice (fstat, then lstat by name for the mode) and the check
  // above a third time, and the game opens a sound's file at every load, a
  // dozen in one tick at the most.
  Module.preRun.push(function () {
    const fs = require('fs');
    const kNonBlock = 0o4000, kCreate = 0o100, kExclusive = 0o200, kAccess = 0o3;  // Emscripten's libc
    const kDirectory = 0o200000;
    // Emscripten works the flags out afresh at every open, walking a table.
    const flagsForNode = NODEFS.flagsForNode;
    const known = new Map();
    NODEFS.flagsForNode = flags => {
      let forNode = known.get(flags);
      if (forNode === undefined) {
        forNode = flagsForNode(flags) | (flags & kNonBlock ? fs.constants.O_NONBLOCK : 0);
        known.set(flags, forNode);
      }
      return forNode;
    };
    const errnoOf = e => (e && e.code in ERRNO_CODES ? new FS.ErrnoError(ERRNO_CODES[e.code]) : e);
    FS.open = function (path, flags, mode, suggestFD) {
      if (typeof flags === 'string') flags = VFS.modeStringToFlags(flags);
      const named = path.split('/').map(s => s.substr(0, 255)).join('/');
      let nfd, st;
      try {
        nfd = fs.openSync(named, NODEFS.flagsForNode(flags), mode);
        st = fs.fstatSync(nfd);
      } catch (e) {
        if (nfd !== undefined) fs.closeSync(nfd);
        throw errnoOf(e);
      }
      if (flags & kDirectory && !st.isDirectory()) {
        fs.closeSync(nfd);
        throw new FS.ErrnoError(ERRNO_CODES.ENOTDIR);
      }
      const fd = suggestFD != null ? suggestFD : FS.nextfd(nfd);
      const node = {id: st.ino, mode: st.mode, node_ops: NODERAWFS, path: path};
      const stream = {fd: fd, nfd: nfd, position: 0, path: path, flags: flags, node: node, seekable: true};
      FS.streams[fd] = stream;
      if (st.isFile() || st.isDirectory()) return stream;
      stream.seekable = false;
      if (flags & kNonBlock && flags & kAccess) {
        let blocking;
        try {
          blocking = fs.openSync(named, flagsForNode(flags & ~(kNonBlock | kCreate | kExclusive)), mode);
        } catch (e) {
          FS.close(stream);
          throw errnoOf(e);
        }
        fs.closeSync(nfd);
        stream.nfd = blocking;
      }
      return stream;
    };
  });
  // Emscripten's fstat looks the open file's name up again (a stat by name),
  // which is another file once the name has been replaced or removed; a file
  // the program opened is asked by its descriptor, as natively, and once
  // instead of walking the path. The standard streams keep Emscripten's.
  Module.instantiateWasm = function (info, receive) {
    const fs = require('fs');
    const byName = ___syscall_fstat64;
    const byDescriptor = function (fd, buf) {
      try {
        const stream = SYSCALLS.getStreamFromFD(fd);
        if (!stream.path || stream.nfd === undefined || stream.stream_ops) return byName(fd, buf);
        let st;
        try {
          st = fs.fstatSync(stream.nfd);
        } catch (e) {
          if (e && e.code in ERRNO_CODES) return -ERRNO_CODES[e.code];
          throw e;
        }
        return SYSCALLS.doStat(() => st, stream.path, buf);
      } catch (e) {
        if (!(e instanceof FS.ErrnoError)) throw e;
        return -e.errno;
      }
    };
    for (const imports of Object.values(info)) {
      for (const name of Object.keys(imports)) {
        if (imports[name] === byName) imports[name] = byDescriptor;
      }
    }
    const module = new WebAssembly.Module(getBinary(wasmBinaryFile));
    const instance = new WebAssembly.Instance(module, info);
    receive(instance, module);
    return instance.exports;
  };
})();
