// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The room the game's canvas has: the whole window less the bar under the
// game (the list of keys is below the fold), the whole screen in full
// screen. With the touch controls (touch.js) their part of it is kept free:
// below the playfield when the screen stands upright, beside it when it lies
// (unless that would shrink the playfield much: then they lie over its
// edges). The program places the frame in that room by its scale mode (auto,
// sharp, ...) in device pixels; the room is measured again whenever the
// window changes size, the device turns, full screen starts or ends, the
// device pixel ratio changes (zoom, another monitor) or the touch controls
// come.
'use strict';

(function () {
  const $ = id => document.getElementById(id);
  // The touch controls' room: at least this much below the playfield when
  // upright, this much beside it on each side when lying.
  const kTouchBelow = 230;
  const kTouchBeside = 132;
  // Beside the playfield only while that keeps this much of its height.
  const kBesideKeeps = 0.85;

  let current = {width: 0, height: 0, ratio: 1};
  let touch = false;
  const listeners = [];

  // The largest 4:3 rectangle's height in w x h.
  const fitHeight = (w, h) => Math.max(0, Math.min(h, w * 3 / 4));

  function layout() {
    const screenBox = $('screen');
    const bar = $('bar');
    const body = document.body;
    if (!screenBox || !body) return;
    const full = document.fullscreenElement === screenBox;
    const w = window.innerWidth;
    const h = window.innerHeight;
    const upright = h > w;
    body.classList.toggle('pexa-upright', touch && upright);
    body.classList.toggle('pexa-lying', touch && !upright);
    // The bar's height once the classes above have shown or hidden it.
    const barHeight = full || !bar ? 0 : bar.getBoundingClientRect().height;
    const boxHeight = Math.max(0, h - barHeight);
    screenBox.style.height = full ? '' : boxHeight + 'px';
    let roomW = w;
    let roomH = full ? h : boxHeight;
    let beside = false;
    if (touch && upright) {
      roomH = Math.max(0, Math.min(fitHeight(roomW, roomH), roomH - kTouchBelow));
    } else if (touch) {
      const all = fitHeight(roomW, roomH);
      const narrowed = fitHeight(roomW - 2 * kTouchBeside, roomH);
      // Already free at the sides, or little lost by freeing them.
      if (roomW - all * 4 / 3 >= 2 * kTouchBeside) {
        beside = true;
      } else if (narrowed >= all * kBesideKeeps) {
        roomW -= 2 * kTouchBeside;
        beside = true;
      }
    }
    body.classList.toggle('pexa-touch-over', touch && !upright && !beside);
    screenBox.style.setProperty('--pexa-play-height', roomH + 'px');
    const ratio = window.devicePixelRatio || 1;
    current = {width: Math.max(0, Math.floor(roomW * ratio)), height: Math.max(0, Math.floor(roomH * ratio)), ratio};
    for (const listener of listeners) listener(current);
  }

  // The program places the canvas again, at once when it is running.
  function relayout() {
    layout();
    if (window.Module && Module._pexa_web_fit && !Module.pexaEnded) Module._pexa_web_fit();
  }

  // The device pixel ratio changes without a resize when the window moves to
  // another monitor: a media query for the ratio now says when it stops
  // matching.
  function watchRatio() {
    if (!window.matchMedia) return;
    const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    const changed = () => {
      query.removeEventListener('change', changed);
      relayout();
      watchRatio();
    };
    query.addEventListener('change', changed);
  }

  window.addEventListener('resize', relayout);
  window.addEventListener('orientationchange', relayout);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', relayout);
  document.addEventListener('fullscreenchange', relayout);
  // Loaded after the screen and the bar: measured now, and again once the
  // whole page is there.
  layout();
  document.addEventListener('DOMContentLoaded', relayout);
  watchRatio();

  window.pexaViewport = {
    // The room in device pixels and the device pixels of a CSS pixel (what
    // the program asks at every frame: measured at the changes only).
    room: () => current,
    // The touch controls are there (true) or not.
    setTouch(on) {
      touch = !!on;
      relayout();
    },
    // Told the room after each layout.
    onLayout(listener) { listeners.push(listener); },
    relayout,
  };
})();
