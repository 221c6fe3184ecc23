// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's replays: the program records every game into its replays
// folder under the data home, which the page keeps in IndexedDB like the
// settings (pexa-page.js mounts it); a replay being written is written back
// every few seconds, and at once when the page is hidden or left, so a
// closed tab loses at most those seconds. /recording.demo names the game
// being recorded (Save demo downloads it). A .demo file dropped on the game
// is copied into the memory file system and watched with the viewer.
'use strict';

window.pexaReplays = (function () {
  // The program's data home in the page ($HOME/.local/share/pexa): the
  // replays folder and the best runs.
  const kDataHome = '/home/web_user/.local/share/pexa';
  const kRecording = '/recording.demo';
  const kDropDir = '/dropped';
  const kWriteBackMs = 2000;
  let written = false;
  let drops = 0;

  // Whether a stream is a file of an IndexedDB file system.
  function kept(FS, stream) {
    return !!(stream && stream.node && stream.node.mount && stream.node.mount.type === FS.filesystems.IDBFS);
  }

  // Every write into a kept folder is noted; the timer below writes the
  // folders back (a replay stays open while its game is played). A replay
  // the program creates (a game taken over while watching) becomes the one
  // Save demo downloads.
  function watchWrites(FS) {
    const open = FS.open;
    FS.open = (path, flags, ...rest) => {
      const stream = open(path, flags, ...rest);
      if (typeof flags === 'number' && (flags & 0x40 /* O_CREAT */) && stream && stream.path &&
          stream.path.startsWith(kDataHome + '/replays/') && stream.path.endsWith('.demo'))
        onRecording(stream.path);
      return stream;
    };
    const write = FS.write;
    FS.write = (stream, ...rest) => {
      const result = write(stream, ...rest);
      if (kept(FS, stream)) written = true;
      return result;
    };
  }

  function writeBack() {
    const storage = window.Module && Module.pexaStorage;
    if (!written || !storage || storage.failed || !Module.pexaPersistSoon) return;
    written = false;
    Module.pexaPersistSoon();
  }
  setInterval(writeBack, kWriteBackMs);
  document.addEventListener('visibilitychange', () => { if (document.hidden) writeBack(); });
  window.addEventListener('pagehide', writeBack);

  // The program has begun recording into path.
  function onRecording(path) {
    const FS = Module.FS;
    try { FS.unlink(kRecording); } catch (e) { /* none yet */ }
    try { FS.symlink(path, kRecording); } catch (e) { console.warn('pexa: ' + kRecording + ': ' + e); }
  }

  function say(text) {
    if (window.Module && Module.pexaNote) Module.pexaNote(text, 'Replay');
  }

  // Watches the replay `bytes`, named `name` where it came from. True when
  // the program watches it.
  function watch(name, bytes) {
    const M = window.Module;
    if (!M || !M.pexaFirstFrameAt || M.pexaEnded || !document.getElementById('box').classList.contains('hidden')) {
      say(name + ' cannot be watched now: the game is not running');
      return false;
    }
    // A folder of its own for each file dropped: the one being watched is
    // never overwritten, and the replay keeps its name.
    const dir = kDropDir + '/' + (++drops);
    const path = dir + '/' + (name.replace(/[^A-Za-z0-9._-]/g, '_') || 'replay.demo');
    try {
      M.FS.mkdirTree(dir);
      M.FS.writeFile(path, bytes);
    } catch (e) {
      say(name + ' cannot be copied into the page: ' + e);
      return false;
    }
    // The program says why when it cannot. (Called straight, not through
    // ccall, which hands back a promise while the program's loop waits.)
    const size = M.lengthBytesUTF8(path) + 1;
    const text = M._malloc(size);
    M.stringToUTF8(path, text, size);
    const watching = M._pexa_web_watch(text);
    M._free(text);
    if (!watching) return false;
    document.getElementById('start').classList.add('hidden');
    document.getElementById('status').textContent = 'Watching ' + name;
    document.getElementById('canvas').focus();
    return true;
  }

  const hasFiles = event => event.dataTransfer && Array.from(event.dataTransfer.types || []).includes('Files');
  const screen = document.getElementById('screen');
  screen.addEventListener('dragover', event => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  screen.addEventListener('drop', event => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    const files = Array.from(event.dataTransfer.files);
    const file = files.find(f => /\.demo$/i.test(f.name));
    if (!file) {
      say((files[0] ? files[0].name : 'That') + ' is not a .demo file');
      return;
    }
    file.arrayBuffer().then(buffer => watch(file.name, new Uint8Array(buffer)),
                            error => say(file.name + ' cannot be read: ' + error));
  });

  return {kDataHome, watchWrites, onRecording, watch};
})();
