// The page that hosts the web build, in headless Chromium against the real service, with a
// stand-in program (stub/): so the suite and the page are proven whether or not the web build
// exists. The game itself is played in game.test.js.
'use strict';

const {describe, test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const h = require('./lib/harness');

const reason = h.missing();

// The real page beside the stand-in program, as the web build lays them out.
function stubFolder({without = []} = {}) {
  const folder = h.tempFolder('vantor-browser-stub-');
  const web = path.join(h.SOURCE_DIR, 'web');
  for (const file of ['index.html', 'vantor-page.js', 'vantor-page.css']) fs.copyFileSync(path.join(web, file), path.join(folder, file));
  for (const file of ['vantor-web.js', 'vantor-web.wasm']) fs.copyFileSync(path.join(__dirname, 'stub', file), path.join(folder, file));
  for (const file of without) fs.rmSync(path.join(folder, file));
  return folder;
}

async function waitForState(page, states, timeout = 15000) {
  await page.waitForFunction((s) => s.includes(document.documentElement.dataset.vantor), {timeout}, states);
  return page.evaluate(() => document.documentElement.dataset.vantor);
}

describe('the page', {skip: reason || false}, () => {
  let service;
  let browser;

  before(async () => {
    service = await h.startService({webFolder: stubFolder()});
    browser = await h.launchBrowser({spki: service.spki});
  });
  after(async () => {
    if (browser) await browser.close();
    if (service) await service.stop();
  });

  test('loads, draws its first frame and tells the program once that WebGL is ready', async () => {
    const page = await browser.newPage();
    const watched = h.watch(page);
    const answers = new Map();
    page.on('response', (r) => answers.set(new URL(r.url()).pathname, r));
    const main = await page.goto(service.playUrl, {waitUntil: 'load'});
    assert.equal(await waitForState(page, ['playing', 'problem']), 'playing');
    // A few more frames: still one call.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const calls = await page.evaluate(() => window.StubProgram.calls);
    assert.deepEqual(calls, [['WebGlIsReady', 'with context']]);
    assert.equal(await page.$eval('#loading', (e) => e.hidden), true);
    assert.ok(await page.evaluate(() => performance.getEntriesByName('vantor-first-frame').length === 1));

    const headers = main.headers();
    assert.match(headers['content-security-policy'], /script-src 'self' 'wasm-unsafe-eval'/);
    assert.match(headers['content-security-policy'], /frame-ancestors 'none'/);
    assert.equal(headers['x-content-type-options'], 'nosniff');
    assert.equal(headers['referrer-policy'], 'no-referrer');
    assert.equal(headers['content-type'], 'text/html; charset=utf-8');
    assert.equal(answers.get('/play/vantor-web.wasm').headers()['content-type'], 'application/wasm');
    // What the browser accepts over HTTPS: brotli, for everything worth compressing.
    assert.equal(answers.get('/play/vantor-page.js').headers()['content-encoding'], 'br');
    assert.equal(answers.get('/play/vantor-page.js').headers()['vary'], 'Accept-Encoding');
    assert.deepEqual(watched.problems(), []);

    // Again: the browser revalidates its copies, and the page starts the same.
    const again = await page.reload({waitUntil: 'load'});
    assert.equal(await waitForState(page, ['playing', 'problem']), 'playing');
    assert.ok([200, 304].includes(again.status()));
    assert.deepEqual(watched.problems(), []);
    await page.close();
  });

  test('keeps the picture at 16:9 with black bars at any window shape', async () => {
    const page = await browser.newPage();
    const watched = h.watch(page);
    await page.goto(service.playUrl, {waitUntil: 'load'});
    assert.equal(await waitForState(page, ['playing', 'problem']), 'playing');
    const shapes = [
      {width: 1280, height: 720, bar: null},
      {width: 1600, height: 700, bar: 'sides'},
      {width: 800, height: 900, bar: 'top'},
      {width: 1024, height: 768, bar: 'top'},
    ];
    for (const shape of shapes) {
      await page.setViewport({width: shape.width, height: shape.height});
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const box = await page.$eval('#canvas', (c) => {
        const r = c.getBoundingClientRect();
        return {x: r.x, y: r.y, width: r.width, height: r.height};
      });
      const width = Math.min(shape.width, shape.height * 16 / 9);
      const height = width * 9 / 16;
      const where = `${shape.width}x${shape.height}`;
      assert.ok(Math.abs(box.width - width) <= 1 && Math.abs(box.height - height) <= 1, `${where}: ${JSON.stringify(box)}`);
      assert.ok(Math.abs(box.x - (shape.width - width) / 2) <= 1 && Math.abs(box.y - (shape.height - height) / 2) <= 1, `${where}: centred`);
      const shot = h.decodePng(await page.screenshot());
      const centre = h.pixel(shot, Math.floor(shape.width / 2), Math.floor(shape.height / 2));
      assert.ok(centre[2] > 150 && centre[0] < 90, `${where}: the picture in the middle, got ${centre}`);
      if (shape.bar === 'sides') assert.deepEqual(h.pixel(shot, 2, Math.floor(shape.height / 2)), [0, 0, 0], where);
      if (shape.bar === 'top') assert.deepEqual(h.pixel(shot, Math.floor(shape.width / 2), 2), [0, 0, 0], where);
    }
    assert.deepEqual(watched.problems(), []);
    await page.close();
  });

  test('relays pasted text to the program', async () => {
    const context = browser.defaultBrowserContext();
    await context.overridePermissions(service.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await browser.newPage();
    const watched = h.watch(page);
    await page.goto(service.playUrl, {waitUntil: 'load'});
    assert.equal(await waitForState(page, ['playing', 'problem']), 'playing');
    await page.evaluate(() => navigator.clipboard.writeText('Pilot ñ 7'));
    await page.click('#canvas');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV', {commands: ['Paste']});
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.StubProgram.calls.some((c) => c[0] === 'ClipboardReceived'), {timeout: 5000});
    const calls = await page.evaluate(() => window.StubProgram.calls.filter((c) => c[0].startsWith('Clipboard')));
    assert.deepEqual(calls, [['ClipboardReceived', 'Pilot ñ 7']]);
    assert.deepEqual(watched.problems(), []);
    await page.close();
  });
});

describe('a browser or a folder the game can\'t run with', {skip: reason || false}, () => {
  const cases = [
    {name: 'no WebGL', args: ['--disable-3d-apis'], says: /WebGL/, title: /can't draw Vantor/},
    // V8 without its compilers offers no WebAssembly.
    {name: 'no WebAssembly', args: ['--js-flags=--jitless'], says: /WebAssembly/, title: /can't run Vantor/},
    {name: 'the program\'s script missing', args: [], without: ['vantor-web.js'], says: /did not arrive/, title: /could not load/},
  ];
  for (const c of cases) {
    test(`${c.name}: a clear message, not a blank page`, async () => {
      const service = await h.startService({webFolder: stubFolder({without: c.without || []})});
      const browser = await h.launchBrowser({spki: service.spki, args: c.args});
      try {
        const page = await browser.newPage();
        const watched = h.watch(page, {allowStatus: (r) => c.without && r.status() === 404});
        await page.goto(service.playUrl, {waitUntil: 'load'});
        assert.equal(await waitForState(page, ['playing', 'problem']), 'problem');
        const shown = await page.$eval('#problem', (e) => ({hidden: e.hidden, text: e.innerText}));
        assert.equal(shown.hidden, false);
        assert.match(shown.text, c.title);
        assert.match(shown.text, c.says);
        assert.equal(await page.$eval('#loading', (e) => e.hidden), true);
        const problems = watched.problems().filter((p) => !(c.without && /vantor-web\.js/.test(p)));
        assert.deepEqual(problems, []);
      } finally {
        await browser.close();
        await service.stop();
      }
    });
  }
});

if (reason) test(`browser suite skipped: ${reason}`, {skip: reason}, () => {});
