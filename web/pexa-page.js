// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the game: loads pexa.js (the program, its pexa.wasm and
// the pictures and sounds in pexa.data), tells the program how much room the
// canvas has (the program sizes it by its scale mode), shows the program's
// message boxes and pauses, starts the sound at the first click or key, opens
// the game's options from its button, and keeps the settings, screenshots
// and replays folders in the browser's IndexedDB (replays.js: the replays).
//
//   index.html                 plays, recording the game into the replays folder
//                              (Save demo downloads it; a .demo dropped on it is watched)
//   index.html?demo=URL        plays the demo file at URL
//   index.html?demo=URL&trace=1  also writes the game's trace to /trace.jsonl
//   index.html?about=1         shows the about box
'use strict';

(function () {
  const $ = id => document.getElementById(id);
  const screenBox = $('screen');
  const canvas = $('canvas');
  const status = $('status');
  const params = new URLSearchParams(location.search);
  const demoUrl = params.get('demo');
  const wantTrace = params.get('trace') === '1';
  const wantAbout = params.get('about') === '1';
  const kRecording = '/recording.demo';
  // The program's home folder in the page is /home/web_user: its settings
  // and screenshots folders are the desktop's under it.
  const kSettingsDir = '/home/web_user/.config/pexa';
  const kSettingsFile = kSettingsDir + '/pexa.ini';
  const kScreenshotDir = '/home/web_user/Pictures/pexa';
  const kKeptDirs = [kSettingsDir, kScreenshotDir, window.pexaReplays.kDataHome];
  // The settings file as pages before IndexedDB kept it.
  const kOldSettingsItem = 'pexa.ini';

  function setStatus(text) { status.textContent = text; }

  // The room for the canvas in device pixels (viewport.js measures it).
  const room = () => window.pexaViewport.room();

  // The program places the frame in that room at its next frame; at once
  // when it is running.
  function fitCanvas() {
    if (window.Module && Module._pexa_web_fit && !Module.pexaEnded) Module._pexa_web_fit();
  }

  function setFullscreen(on) {
    if (on && document.fullscreenElement !== screenBox) {
      if (screenBox.requestFullscreen) screenBox.requestFullscreen().catch(() => {});
    } else if (!on && document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    }
  }

  // The first click or key: browsers let sound start only then.
  function onFirstGesture() {
    $('start').classList.add('hidden');
    // Not before the program is set up (a demo still downloading, or failed).
    if (!window.Module) return;
    if (Module.pexaGestured) return;
    Module.pexaGestured = true;
    // The program's sound, opened already, is made now (it resumes itself).
    if (Module.pexaMakeAudio) Module.pexaMakeAudio();
    canvas.focus();
  }

  // Message boxes: the program waits for OK (Enter, Space and Esc too).
  let closeBox = null;
  function messageBox(text, caption) {
    return new Promise(resolve => {
      $('box-caption').textContent = caption;
      $('box-text').textContent = text;
      $('box').classList.remove('hidden');
      $('box-ok').focus();
      closeBox = () => {
        $('box').classList.add('hidden');
        closeBox = null;
        canvas.focus();
        resolve();
      };
    });
  }
  $('box-ok').addEventListener('click', () => { if (closeBox) closeBox(); });
  // Problems told without a box (a start-up that failed already said so in
  // one): listed in the message area under the game.
  function note(text, caption) {
    const line = document.createElement('div');
    line.textContent = caption + ': ' + text;
    $('notes').appendChild(line);
    $('notes').classList.remove('hidden');
  }
  // Ahead of the program's own key handlers (registered later, also on the
  // window's capture phase): while a box is up its keys are the box's.
  window.addEventListener('keydown', event => {
    if (!closeBox) return;
    if (event.code === 'Enter' || event.code === 'NumpadEnter' || event.code === 'Space' || event.code === 'Escape') {
      event.preventDefault();
      closeBox();
    }
    event.stopImmediatePropagation();
  }, true);
  window.addEventListener('keyup', event => { if (closeBox) event.stopImmediatePropagation(); }, true);

  // The kept folders are IndexedDB file systems: loaded before the program
  // starts, and written back after every file the program writes, renames
  // or removes in them. Where the browser keeps nothing (storage switched
  // off, a private window that refuses it) the files last as long as the
  // page, and the message area says so once.
  const storage = {idbfs: null, failed: false, busy: false, again: false, timer: 0, migrated: false, syncs: 0};

  function storageFailed(error) {
    if (storage.failed) return;
    storage.failed = true;
    note('the settings, screenshots and replays cannot be kept in this browser (' + (error && error.message || error) +
         '); they last until the page is closed', 'Storage');
  }

  function onKeptMount(FS, path) {
    try {
      return FS.lookupPath(path, {parent: true}).node.mount.type === storage.idbfs;
    } catch (e) {
      return false;
    }
  }

  function persist() {
    storage.timer = 0;
    if (storage.busy) { storage.again = true; return; }
    storage.busy = true;
    const finished = error => {
      storage.busy = false;
      if (error) {
        storageFailed(error);
      } else {
        ++storage.syncs;
        if (storage.migrated) {
          storage.migrated = false;
          try { localStorage.removeItem(kOldSettingsItem); } catch (e) { /* kept: it is only read once */ }
        }
      }
      if (storage.again) { storage.again = false; persist(); }
    };
    try {
      Module.FS.syncfs(false, finished);
    } catch (error) {
      finished(error);
    }
  }

  // Once the program has done what it is doing: a file written to a
  // temporary name and renamed into place is written back once.
  function persistSoon() {
    if (!storage.timer) storage.timer = setTimeout(persist, 0);
  }

  // The program's files are written by the file system's calls below (a
  // write ends with close); those in a kept folder are written back.
  function watchKeptFolders(FS) {
    const close = FS.close;
    FS.close = stream => {
      const wrote = stream && (stream.flags & 3) !== 0 && stream.node && stream.node.mount &&
                    stream.node.mount.type === storage.idbfs;
      const result = close(stream);
      if (wrote) persistSoon();
      return result;
    };
    for (const name of ['rename', 'unlink', 'rmdir', 'mkdir']) {
      const call = FS[name];
      FS[name] = (path, ...rest) => {
        const kept = onKeptMount(FS, path) || (name === 'rename' && onKeptMount(FS, rest[0]));
        const result = call(path, ...rest);
        if (kept) persistSoon();
        return result;
      };
    }
  }

  // Before the program starts (a run dependency holds it back).
  function loadKeptFolders(FS) {
    storage.idbfs = FS.filesystems.IDBFS;
    Module.addRunDependency('pexa-kept-folders');
    const done = () => {
      watchKeptFolders(FS);
      Module.pexaStorage = storage;
      Module.pexaPersistSoon = persistSoon;
      Module.removeRunDependency('pexa-kept-folders');
    };
    try {
      for (const dir of kKeptDirs) {
        FS.mkdirTree(dir);
        FS.mount(storage.idbfs, {}, dir);
      }
    } catch (error) {
      storageFailed(error);
      done();
      return;
    }
    let loaded = false;
    const finished = error => {
      if (loaded) return;
      loaded = true;
      if (error) storageFailed(error);
      let old = null;
      try { old = localStorage.getItem(kOldSettingsItem); } catch (e) { /* none */ }
      if (old !== null && !FS.analyzePath(kSettingsFile).exists) {
        FS.writeFile(kSettingsFile, old);
        storage.migrated = true;
        if (!storage.failed) persistSoon();
      }
      done();
    };
    try {
      FS.syncfs(true, finished);
    } catch (error) {
      finished(error);
    }
  }

  // The game's options menu opens with F10: the button hands the game that
  // key as the keyboard would, the game paused by the pointer's loss going
  // on first (the pointer stays free; the next click into the game
  // captures it).
  function openOptions() {
    if (!window.Module || !Module.pexaFirstFrameAt || Module.pexaEnded || closeBox) return;
    canvas.focus();
    if (Module.pexaHeld && Module._pexa_web_resume) Module._pexa_web_resume(0);
    for (const type of ['keydown', 'keyup'])
      canvas.dispatchEvent(new KeyboardEvent(type, {code: 'F10', key: 'F10', keyCode: 121, which: 121,
                                                    bubbles: true, cancelable: true}));
  }

  function downloadDemo() {
    let bytes;
    try { bytes = Module.FS.readFile(kRecording); } catch (e) { return; }
    const stamp = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    link.download = 'pexa-' + stamp + '.demo';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function start(demoBytes) {
    const args = ['--windowed', '--data', '/data'];
    if (wantAbout) {
      args.push('--about');
    } else if (demoBytes) {
      args.push('--demo', '/demo.demo');
    }
    if (wantTrace) args.push('--trace', '/trace.jsonl');

    window.Module = {
      arguments: args,
      canvas: canvas,
      print: text => console.log(text),
      printErr: text => console.warn(text),
      setStatus: text => { if (text) setStatus(text); },
      preRun: [() => {
        const FS = Module.FS;
        if (demoBytes) FS.writeFile('/demo.demo', demoBytes);
        loadKeptFolders(FS);
        window.pexaReplays.watchWrites(FS);
      }],
      onAbort: what => setStatus('The game stopped: ' + what),
      pexaMessageBox: messageBox,
      pexaNote: note,
      pexaSetFullscreen: setFullscreen,
      pexaRoom: room,
      pexaOnFirstFrame: () => setStatus(demoBytes ? 'Playing the demo' : ''),
      pexaOnRecording: path => window.pexaReplays.onRecording(path),
      pexaOnHold: held => $('held').classList.toggle('hidden', !held),
      pexaOnEnd: exitStatus => {
        Module.pexaEnded = true;
        Module.pexaExitStatus = exitStatus;
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        $('held').classList.add('hidden');
        $('ended').classList.remove('hidden');
        setStatus(exitStatus === 0 ? '' : 'The game ended with status ' + exitStatus);
      },
    };
    $('save-demo').disabled = !!demoBytes || wantAbout;
    pexaLoader.load(Module);
  }

  if (!window.pexaLoader) {
    setStatus('The game cannot start: loader.js could not be loaded (put the whole folder on the server again).');
    return;
  }
  const problem = pexaLoader.browserProblem();
  if (problem) {
    pexaLoader.fail(...problem);
    return;
  }

  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  window.addEventListener('pointerdown', onFirstGesture, true);
  window.addEventListener('keydown', onFirstGesture, true);
  canvas.addEventListener('contextmenu', event => event.preventDefault());
  $('held').addEventListener('click', () => { if (Module._pexa_web_resume) Module._pexa_web_resume(1); });
  $('again').addEventListener('click', () => location.reload());
  $('fullscreen').addEventListener('click', event => { event.currentTarget.blur(); setFullscreen(true); });
  $('save-demo').addEventListener('click', event => { event.currentTarget.blur(); downloadDemo(); });
  $('options').addEventListener('click', event => { event.currentTarget.blur(); openOptions(); });

  if (demoUrl) {
    setStatus('Loading the demo…');
    fetch(demoUrl)
      .then(response => {
        if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
        return response.arrayBuffer();
      })
      .then(buffer => start(new Uint8Array(buffer)))
      .catch(error => pexaLoader.fail(`The demo ${demoUrl} could not be loaded (${error.message}).`,
                                      'Check the demo\'s address (the demo= part of the page\'s), then reload.'));
  } else {
    start(null);
  }
})();
