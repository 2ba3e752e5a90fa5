// The browser build's figures, in Debian's headless Chromium against the reference service on
// loopback, printed as the other benchmarks print theirs:
//   web-first-frame-ms     navigation to the first frame the program draws (best of the runs)
//   web-transfer-kb        everything the page downloads, as sent (compressed), with an empty cache
//   web-login-frame-ratio  a steady login-screen frame in the browser (WebGL on SwiftShader, the
//                          display's pace lifted) against the same frame drawn natively offscreen
//                          (bench_frontend's login-frame-us), both on software renderers
// Exits 77 (skipped) with the reason where the web build or Chromium is missing.
'use strict';

const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

let h;
try {
  h = require('../../tests/browser/lib/harness');
} catch (e) {
  console.error('web figures skipped: the browser suite\'s npm packages are not installed (make browser-deps)');
  process.exit(77);
}

const RUNS = 5;

function figure(name, value, decimals, unit, target) {
  console.log(`${name}: ${value.toFixed(decimals)} ${unit} (target ${target})`);
}

// One navigation with an empty cache: when the first frame came, and the bytes that arrived.
async function navigate(browser, url) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => {
    bytes += e.encodedDataLength;
  });
  const watched = h.watch(page);
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForFunction(() => ['playing', 'problem'].includes(document.documentElement.dataset.vantor), {timeout: 60000});
  const state = await page.evaluate(() => ({state: window.VantorPage.state, ms: window.VantorPage.firstFrameMs, problem: window.VantorPage.problem}));
  if (state.state !== 'playing') throw new Error('the page did not start: ' + state.problem);
  // What the program fetches once running (the data it reads at start) counts too.
  await new Promise((r) => setTimeout(r, 1500));
  if (watched.problems().length) throw new Error('the page had problems: ' + watched.problems().join('; '));
  return {page, ms: state.ms, kb: bytes / 1024};
}

// Milliseconds per login-screen frame in the browser, over a few seconds of steady frames.
async function browserLoginFrameMs(page) {
  // The fade-in and the version check first, as the native figure lets them pass.
  await new Promise((r) => setTimeout(r, 4000));
  const before = await page.evaluate(() => ({frames: window.VantorPage.frames, t: performance.now()}));
  await new Promise((r) => setTimeout(r, 3000));
  const after = await page.evaluate(() => ({frames: window.VantorPage.frames, t: performance.now()}));
  const frames = after.frames - before.frames;
  if (frames < 10) throw new Error('only ' + frames + ' frames in 3 s');
  return (after.t - before.t) / frames;
}

function nativeLoginFrameMs() {
  const exe = path.join(path.dirname(process.env.VANTOR_SERVICE_EXE || h.serviceProgram()), '..', 'bench', 'bench_frontend');
  if (!fs.existsSync(exe)) return null;
  const out = execFileSync(exe, ['--benchmark_min_time=0.2'], {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
  const m = /^login-frame-us: ([0-9.]+)/m.exec(out);
  return m ? Number(m[1]) / 1000 : null;
}

async function main() {
  const reason = h.missing('bench');
  if (reason) {
    console.error('web figures skipped: ' + reason);
    process.exit(77);
  }
  const service = await h.startService({webFolder: h.webBuildFolder()});
  // The display's pace lifted, so a frame takes what it costs and not a sixtieth of a second.
  const browser = await h.launchBrowser({spki: service.spki, args: ['--disable-gpu-vsync', '--disable-frame-rate-limit']});
  try {
    // The service compresses each file on its first request; that is no player's first visit.
    (await navigate(browser, service.playUrl)).page.close();
    let best = {ms: Infinity, kb: Infinity};
    let last = null;
    for (let i = 0; i < RUNS; i++) {
      const run = await navigate(browser, service.playUrl);
      best = {ms: Math.min(best.ms, run.ms), kb: Math.min(best.kb, run.kb)};
      if (last) await last.close();
      last = run.page;
    }
    figure('web-first-frame-ms', best.ms, 0, 'ms', '<= 1500');
    figure('web-transfer-kb', best.kb, 0, 'KB', '<= 4000');
    const inBrowser = await browserLoginFrameMs(last);
    const native = nativeLoginFrameMs();
    if (native) {
      figure('web-login-frame-ratio', inBrowser / native, 2, 'ratio', 'none');
    } else {
      console.error('web-login-frame-ratio left out: no bench_frontend beside the service (make bench builds it)');
    }
    figure('web-login-frame-ms', inBrowser, 2, 'ms', 'none');
  } finally {
    await browser.close();
    await service.stop();
  }
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : String(e));
  process.exit(1);
});
