// A player at the browser: the mouse and the keyboard through puppeteer as a person uses them,
// on places of the game's own layouts (the 1280 x 720 interface space of screens/*Layout.cpp and
// content/GameScenes.cpp, scaled into the canvas as the page shows it), and the screen read back
// as pictures compared with references.
'use strict';

const h = require('./harness');

// Boxes {x, y, w, h} in the interface space, as the layouts place them.
const PLACES = {
  // content/GameScenes.cpp, the intro movie's skip button (media/ and the movie layout)
  movieSkip: {x: 1100, y: 640, w: 150, h: 50},
  // screens/LoginMenuLayout.cpp
  loginName: {x: 480, y: 260, w: 320, h: 44},
  loginPassword: {x: 480, y: 340, w: 320, h: 44},
  rocket: {x: 590, y: 470, w: 100, h: 100},
  rememberMe: {x: 480, y: 410, w: 32, h: 32},
  newPlayer: {x: 360, y: 600, w: 270, h: 50},
  // screens/NewPlayerMenuLayout.cpp
  email: {x: 480, y: 230, w: 320, h: 44},
  playerName: {x: 480, y: 310, w: 320, h: 44},
  password: {x: 480, y: 390, w: 320, h: 44},
  submit: {x: 480, y: 520, w: 150, h: 50},
  // content/GameScenes.cpp, the arena's buttons
  highScores: {x: 540, y: 360, w: 200, h: 56},
  timedTestDoor: {x: 540, y: 440, w: 200, h: 56},
  hangar: {x: 540, y: 520, w: 200, h: 56},
  // screens/NavigationMenuLayout.cpp
  quit: {x: 1140, y: 20, w: 120, h: 50},
  // screens/InstructionMenuLayout.cpp and content/RnDTimedTest.cpp
  instructionsSkip: {x: 1060, y: 620, w: 180, h: 60},
  answer: {x: 490, y: 340, w: 300, h: 80},
  feedback: {x: 240, y: 450, w: 800, h: 40},
  back: {x: 490, y: 560, w: 300, h: 70},
  // screens/HangarMenuLayout.cpp: filters from x 241 every 162; icon grids of 4 columns of
  // 100 x 66 cells at (230, 248) for the hangar and (653, 248) for the catalogue
  filter: (i) => ({x: 241 + 162 * i, y: 160, w: 150, h: 40}),
  catalogueSlot: (i) => ({x: 653 + 100 * (i % 4), y: 248 + 66 * Math.floor(i / 4), w: 96, h: 46}),
  hangarSlot: (i) => ({x: 230 + 100 * (i % 4), y: 248 + 66 * Math.floor(i / 4), w: 96, h: 46}),
  hangarClose: {x: 873, y: 630, w: 180, h: 40},
  // screens/HighScoreMenuLayout.cpp
  highScoresClose: {x: 565, y: 580, w: 150, h: 50},
  highScoresRight: {x: 950, y: 580, w: 70, h: 50},
};

const FILTERS = {all: 0, facility: 1, rocketShip: 2, robot: 3, thing: 4};

class Player {
  constructor(page) {
    this.page = page;
  }

  // Where a point of the interface space is on the page now.
  async at(x, y) {
    const box = await this.page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height};
    });
    return {x: box.x + x * box.width / 1280, y: box.y + y * box.height / 720};
  }

  // Moves to the middle of a box, presses and releases the left button, as a hand does.
  async click(place) {
    const p = await this.at(place.x + place.w / 2, place.y + place.h / 2);
    await this.page.mouse.move(p.x, p.y, {steps: 4});
    await this.frames(2);
    await this.page.mouse.down();
    await this.frames(2);
    await this.page.mouse.up();
    await this.frames(2);
  }

  async type(text) {
    await this.page.keyboard.type(text, {delay: 25});
    await this.frames(2);
  }

  // Types digits, point and signs on the number pad with Num Lock on, as a hand does (puppeteer's
  // own names for the pad's digits are those of Num Lock off: the arrows, Home and so on).
  async typeOnNumberPad(text) {
    const signs = {'*': ['NumpadMultiply', 106], '+': ['NumpadAdd', 107], '-': ['NumpadSubtract', 109],
      '.': ['NumpadDecimal', 110], '/': ['NumpadDivide', 111]};
    const session = await this.page.createCDPSession();
    try {
      for (const c of text) {
        const [code, keyCode] = /[0-9]/.test(c) ? ['Numpad' + c, 96 + Number(c)] : signs[c];
        const key = {key: c, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, isKeypad: true};
        await session.send('Input.dispatchKeyEvent', {type: 'keyDown', text: c, unmodifiedText: c, ...key});
        await new Promise((r) => setTimeout(r, 25));
        await session.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key});
      }
    } finally {
      await session.detach();
    }
    await this.frames(2);
  }

  async press(key) {
    await this.page.keyboard.press(key, {delay: 25});
    await this.frames(2);
  }

  // Lets `n` frames of the program pass.
  async frames(n) {
    const start = await this.page.evaluate(() => window.VantorPage.frames);
    await this.page.waitForFunction((s, k) => window.VantorPage.frames >= s + k, {timeout: 30000, polling: 'raf'}, start, n);
  }

  async seconds(s) {
    await new Promise((r) => setTimeout(r, s * 1000));
  }

  // The canvas as the player sees it, in the display's pixels; with `region` (a box of the
  // interface space) only that part of it.
  async picture(region = null) {
    const clip = await this.page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height};
    });
    if (region) {
      const sx = clip.width / 1280;
      const sy = clip.height / 720;
      return this.page.screenshot({type: 'png', clip: {x: clip.x + region.x * sx, y: clip.y + region.y * sy,
        width: region.w * sx, height: region.h * sy}});
    }
    return this.page.screenshot({clip, type: 'png'});
  }

  // Waits until the screen (or its `region`) matches the reference picture NAME (within the
  // renderers' tolerance); fails with the last picture taken when it never does.
  async waitForPicture(name, {timeout = 20000, maxDifference = 0.03, region = null} = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      let shot = await this.picture(region);
      if (process.env.VANTOR_UPDATE_REFERENCES === '1') {
        // Writing references: the screen must first have settled (slides, fades, answers, a
        // login's hand-over and the next scene's fade): at least 3 s, then until a second
        // changes no more than a running clock does.
        await this.seconds(3);
        shot = await this.picture(region);
        for (let i = 0; i < 10; i++) {
          await this.seconds(1);
          const next = await this.picture(region);
          const moved = h.pictureDifference(h.decodePng(shot), h.decodePng(next));
          shot = next;
          if (moved < 0.005) break;
        }
      }
      const last = Date.now() > end;
      try {
        return h.compareWithReference(name, shot, {maxDifference, keepFailure: last});
      } catch (e) {
        if (last) throw e;
      }
      await this.seconds(0.25);
    }
  }
}

module.exports = {Player, PLACES, FILTERS};
