// The web build played in headless Chromium against the real service, as a player plays it:
// the intro skipped, a registration with the player's own password, the arena, the timed mini-game
// to its high score (answered on the number pad too), the hangar with an object added, then the
// page reloaded and the player's data found again: the object in the service's hangar, and the
// login the browser remembered. The mouse and the keyboard go through puppeteer on the layouts' places; each
// screen is checked against a reference picture (tests/browser/reference/) within the software
// renderer's tolerance. Any console error or unhandled rejection fails it.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');

const h = require('./lib/harness');
const {Player, PLACES, FILTERS} = require('./lib/player');

const reason = h.missing('game');

// Seed 2026's questions (as tests/apps/scenarios/math-timed-test.txt plays them on the desktop):
// the first one is answered wrong once (-1), then each right; the first two on the number pad.
const ANSWERS = ['144', '2', '2', '40', '13', '20', '48', '35', '22'];

test('the game in the browser', {skip: reason || false, timeout: 240000}, async (t) => {
  const service = await h.startService({webFolder: h.webBuildFolder()});
  // The game's canvas follows the display's density: at half density Chromium's software WebGL
  // draws a quarter of the pixels, three times the frames a second on two cores, and the
  // pictures (640 x 360) still show every text and control plainly. The page is laid out at
  // 1280 x 720 as ever, so the player's clicks land on the same places.
  const browser = await h.launchBrowser({spki: service.spki, deviceScaleFactor: 0.5});
  const page = await browser.newPage();
  // GetMiniGame's 409 says the player's row for it exists already (every login after the first):
  // the client takes it as the confirmation it is.
  const watched = h.watch(page, {allowStatus: (r) => r.status() === 409 && new URL(r.url()).pathname.endsWith('/GetMiniGame')});
  const player = new Player(page);
  const noProblems = () => assert.deepEqual(watched.problems(), []);
  t.after(async () => {
    await browser.close();
    await service.stop();
  });

  async function open(query) {
    await page.goto(service.playUrl + query, {waitUntil: 'load'});
    await page.waitForFunction(() => ['playing', 'problem'].includes(document.documentElement.dataset.vantor), {timeout: 60000});
    assert.equal(await page.evaluate(() => window.VantorPage.problem), null);
  }

  await t.test('the intro plays and is skipped to the login screen', async () => {
    await open('?seed=2026');
    await player.frames(30);
    // The movie's frames depend on when they are taken, so no reference: it is only not yet the
    // login screen.
    const login = h.decodePng(require('node:fs').readFileSync(h.referencePath('login')));
    assert.ok(h.pictureDifference(h.decodePng(await player.picture()), login) > 0.1, 'the intro is not playing');
    await player.click(PLACES.movieSkip);
    await player.waitForPicture('login', {timeout: 5000});
    // The README's picture of the game in a browser: VANTOR_BROWSER_SCREENSHOT=docs/FILE.png.
    if (process.env.VANTOR_BROWSER_SCREENSHOT) await page.screenshot({path: process.env.VANTOR_BROWSER_SCREENSHOT});
    noProblems();
  });

  await t.test('registers with a password of the player\'s own and reaches the arena', async () => {
    await player.click(PLACES.newPlayer);
    await player.frames(20);
    await player.click(PLACES.email);
    await player.type('tim@example.org');
    await player.click(PLACES.playerName);
    await player.type('Tim');
    await player.click(PLACES.password);
    await player.type('timed-pass');
    await player.waitForPicture('new-player');
    await player.click(PLACES.submit);
    await player.waitForPicture('arena');
    noProblems();
  });

  await t.test('plays the timed mini-game to its high score', async () => {
    await player.click(PLACES.timedTestDoor);
    await player.waitForPicture('instructions');
    await player.click(PLACES.instructionsSkip);
    // Keys typed before the question is up would go nowhere, as they would for a player.
    await player.waitForPicture('question', {maxDifference: 0.05});
    // The number pad's minus and digits type as the main keys do ("Not -1: try again").
    await player.typeOnNumberPad('-1');
    await player.press('Enter');
    await player.waitForPicture('question-again', {maxDifference: 0.05});
    await player.waitForPicture('wrong-answer', {region: PLACES.feedback, maxDifference: 0.005});
    await player.typeOnNumberPad('4');
    await player.press('Enter');
    await player.frames(20);
    for (const answer of ANSWERS) {
      await player.type(answer);
      await player.press('Enter');
      await player.frames(20);
    }
    await player.waitForPicture('finished');
    await player.click(PLACES.back);
    await player.waitForPicture('arena');
    await player.click(PLACES.highScores);
    await player.frames(30);
    // The menu's second column steps from the players' lists to the mini-games': Math Timed Test.
    await player.click(PLACES.highScoresRight);
    await player.waitForPicture('high-scores');
    await player.click(PLACES.highScoresClose);
    await player.frames(20);
    noProblems();
  });

  await t.test('opens the hangar and adds an object', async () => {
    await player.click(PLACES.hangar);
    await player.waitForPicture('hangar-empty');
    await player.click(PLACES.filter(FILTERS.robot));
    await player.click(PLACES.catalogueSlot(0));
    await player.click(PLACES.hangarSlot(0));
    await player.waitForPicture('hangar');
    await player.click(PLACES.hangarClose);
    await player.frames(20);
    noProblems();
  });

  await t.test('after a reload the player logs in again and finds the object in the hangar', async () => {
    await open('?skip-intro');
    await player.waitForPicture('login-again');
    await player.click(PLACES.loginName);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Control');
    await player.type('Tim');
    await player.click(PLACES.loginPassword);
    await player.type('timed-pass');
    await player.click(PLACES.rememberMe);
    await player.click(PLACES.rocket);
    await player.waitForPicture('arena');
    await player.click(PLACES.hangar);
    await player.frames(20);
    await player.click(PLACES.hangarSlot(0));
    await player.waitForPicture('hangar-after-reload');
    noProblems();
  });

  await t.test('after another reload the login screen shows the login the browser remembered', async () => {
    // Kept in the browser's own storage: the name, the password (shown masked) and the ticked
    // box, as the desktop restores them; the rocket logs in with them untouched.
    await open('?skip-intro');
    await player.waitForPicture('login-remembered');
    await player.click(PLACES.rocket);
    await player.waitForPicture('arena');
    noProblems();
  });
});

if (reason) test(`the game's suite skipped: ${reason}`, {skip: reason}, () => {});
