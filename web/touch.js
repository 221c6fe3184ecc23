// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The touch controls, shown once the page is touched: a stick at the left
// to walk, the four weapons above it; fire and load at the right, start,
// pause, the options menu and full screen above them; a finger dragged over
// the playfield moves the crosshair by its movement, as the mouse does.
// Every finger is followed on its own (walk, aim and fire at once). The
// program makes the controls the keys and mouse buttons they stand for
// (pexa_web_touch), so a game played by touch is recorded and replays like
// any other. While the options menu is open a finger on the playfield points
// and taps there.
'use strict';

(function () {
  const $ = id => document.getElementById(id);
  // The program's numbers of the controls.
  const kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kWeapon1 = 4, kFire = 8, kLoad = 9, kPause = 10, kMenu = 11,
    kStart = 12;
  // The stick tilts no way within this part of its radius, and one way only
  // within this angle of an axis (tan 22.5 degrees: eight directions).
  const kStickDead = 0.25;
  const kStickSlant = 0.4142;

  let layer = null;

  const ready = () => window.Module && Module._pexa_web_touch && !Module.pexaEnded;
  function send(control, down) {
    if (ready()) Module._pexa_web_touch(control, down ? 1 : 0);
  }

  // Browsers start the sound only after a gesture, and a finger counts once
  // it is lifted.
  function wakeSound() {
    const audio = window.Module && Module.pexaAudio;
    if (audio && Module.pexaGestured && !Module.pexaHeld && audio.context.state === 'suspended')
      audio.context.resume().catch(() => {});
  }

  function element(tag, className, text) {
    const e = document.createElement(tag);
    e.className = className;
    if (text) e.textContent = text;
    return e;
  }

  // A button held while any finger is on it.
  function button(label, control, className, title) {
    const b = element('div', 'pexa-touch-button ' + (className || ''), label);
    b.setAttribute('role', 'button');
    b.setAttribute('aria-label', title || label);
    const fingers = new Set();
    const press = event => {
      event.preventDefault();
      const was = fingers.size;
      for (const t of event.changedTouches) fingers.add(t.identifier);
      if (!was && fingers.size) {
        b.classList.add('pexa-held');
        if (control !== null) send(control, true);
      }
    };
    const release = event => {
      event.preventDefault();
      const was = fingers.size;
      for (const t of event.changedTouches) fingers.delete(t.identifier);
      if (was && !fingers.size) {
        b.classList.remove('pexa-held');
        if (control !== null) send(control, false);
        if (b.onRelease) b.onRelease();
      }
      wakeSound();
    };
    b.addEventListener('touchstart', press, {passive: false});
    b.addEventListener('touchend', release, {passive: false});
    b.addEventListener('touchcancel', release, {passive: false});
    return b;
  }

  // The stick: the arrow keys of the directions it is tilted to.
  function stick() {
    const base = element('div', 'pexa-stick');
    base.setAttribute('aria-label', 'walk');
    const knob = element('div', 'pexa-knob');
    base.appendChild(knob);
    let finger = null;
    const held = {[kUp]: false, [kDown]: false, [kLeft]: false, [kRight]: false};
    const hold = (control, on) => {
      if (held[control] === on) return;
      held[control] = on;
      send(control, on);
    };
    const tilt = t => {
      const r = base.getBoundingClientRect();
      const radius = r.width / 2;
      let dx = (t.clientX - (r.left + radius)) / radius;
      let dy = (t.clientY - (r.top + radius)) / radius;
      const length = Math.hypot(dx, dy);
      if (length > 1) { dx /= length; dy /= length; }
      knob.style.transform = `translate(${dx * radius * 0.6}px, ${dy * radius * 0.6}px)`;
      const moved = length > kStickDead;
      hold(kLeft, moved && dx < 0 && Math.abs(dy) < Math.abs(dx) / kStickSlant);
      hold(kRight, moved && dx > 0 && Math.abs(dy) < Math.abs(dx) / kStickSlant);
      hold(kUp, moved && dy < 0 && Math.abs(dx) < Math.abs(dy) / kStickSlant);
      hold(kDown, moved && dy > 0 && Math.abs(dx) < Math.abs(dy) / kStickSlant);
    };
    const mine = event => [...event.changedTouches].find(t => t.identifier === finger);
    base.addEventListener('touchstart', event => {
      event.preventDefault();
      if (finger !== null) return;
      const t = event.changedTouches[0];
      finger = t.identifier;
      base.classList.add('pexa-held');
      tilt(t);
    }, {passive: false});
    base.addEventListener('touchmove', event => {
      event.preventDefault();
      const t = mine(event);
      if (t) tilt(t);
    }, {passive: false});
    const end = event => {
      event.preventDefault();
      if (!mine(event)) return;
      finger = null;
      base.classList.remove('pexa-held');
      knob.style.transform = '';
      for (const control of [kUp, kDown, kLeft, kRight]) hold(control, false);
      wakeSound();
    };
    base.addEventListener('touchend', end, {passive: false});
    base.addEventListener('touchcancel', end, {passive: false});
    return base;
  }

  // Fingers on the playfield: each one's movement aims (or, while the
  // options menu frees the pointer, points there).
  function followPlayfield(canvas) {
    const fingers = new Map();  // identifier: {x, y, pointing}
    const at = t => {
      const r = canvas.getBoundingClientRect();
      return [t.clientX - r.left, t.clientY - r.top];
    };
    canvas.addEventListener('touchstart', event => {
      event.preventDefault();
      for (const t of event.changedTouches) {
        const [x, y] = at(t);
        const pointing = ready() && Module._pexa_web_touch_point(x, y, 0) !== 0;
        fingers.set(t.identifier, {x: t.clientX, y: t.clientY, pointing});
      }
    }, {passive: false});
    canvas.addEventListener('touchmove', event => {
      event.preventDefault();
      for (const t of event.changedTouches) {
        const f = fingers.get(t.identifier);
        if (!f || !ready()) continue;
        if (f.pointing) {
          const [x, y] = at(t);
          Module._pexa_web_touch_point(x, y, 1);
        } else {
          Module._pexa_web_touch_aim(t.clientX - f.x, t.clientY - f.y);
        }
        f.x = t.clientX;
        f.y = t.clientY;
      }
    }, {passive: false});
    const end = event => {
      event.preventDefault();
      for (const t of event.changedTouches) {
        const f = fingers.get(t.identifier);
        fingers.delete(t.identifier);
        if (f && f.pointing && ready()) {
          const [x, y] = at(t);
          Module._pexa_web_touch_point(x, y, 2);
        }
      }
      wakeSound();
    };
    canvas.addEventListener('touchend', end, {passive: false});
    canvas.addEventListener('touchcancel', end, {passive: false});
  }

  function build() {
    const screenBox = $('screen');
    const canvas = $('canvas');
    layer = element('div', 'pexa-touch-layer');
    layer.id = 'touch';
    const left = element('div', 'pexa-touch-side pexa-touch-left');
    const right = element('div', 'pexa-touch-side pexa-touch-right');
    const weapons = element('div', 'pexa-touch-grid');
    for (let w = 0; w < 4; ++w) weapons.appendChild(button(String(w + 1), kWeapon1 + w, 'pexa-weapon', 'weapon ' + (w + 1)));
    left.append(weapons, stick());
    const system = element('div', 'pexa-touch-grid');
    const full = button('Full', null, 'pexa-small', 'full screen');
    // Full screen wants the gesture: the finger lifted.
    full.onRelease = () => {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else if (screenBox.requestFullscreen) screenBox.requestFullscreen().catch(() => {});
    };
    system.append(button('Start', kStart, 'pexa-small', 'start (Enter)'), button('Pause', kPause, 'pexa-small', 'pause (P)'),
                  button('Menu', kMenu, 'pexa-small', 'the options (F10)'), full);
    const shoot = element('div', 'pexa-touch-shoot');
    shoot.append(button('Load', kLoad, 'pexa-load', 'load'), button('Fire', kFire, 'pexa-fire', 'fire'));
    right.append(system, shoot);
    layer.append(left, right);
    // Above the canvas, under the notices and the message box.
    canvas.after(layer);
    followPlayfield(canvas);
  }

  function firstTouch() {
    window.removeEventListener('touchstart', firstTouch, true);
    if (layer) return;
    build();
    document.body.classList.add('pexa-touch');
    if (window.pexaViewport) pexaViewport.setTouch(true);
  }
  window.addEventListener('touchstart', firstTouch, {capture: true, passive: true});
})();
