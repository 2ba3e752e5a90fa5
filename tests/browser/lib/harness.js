// What the browser tests share: the reference service on loopback serving a folder at /play/,
// Debian's Chromium headless trusting that service's certificate alone, and a watch on every
// page for console errors, uncaught exceptions and unhandled rejections.
'use strict';

const {spawn} = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');

const puppeteer = require('puppeteer-core');
const {PNG} = require('pngjs');

const SOURCE_DIR = path.resolve(__dirname, '..', '..', '..');

// Why a suite can't run here, or null when it can; the game's needs the web build too.
function missing(suite = 'page') {
  if (!serviceProgram()) return 'no vantor-service program (build the desktop tree, or set VANTOR_SERVICE_EXE)';
  if (!chromiumProgram()) return 'no Chromium (apt-get install chromium, or set VANTOR_CHROMIUM)';
  if (suite !== 'page') {
    const folder = webBuildFolder();
    for (const file of ['index.html', 'vantor-web.js', 'vantor-web.wasm']) {
      if (!fs.existsSync(path.join(folder, file))) return `no web build in ${folder} (make web builds it)`;
    }
    // The game's screens are checked against pictures taken once from the browser and looked
    // at; until they exist the suite would only fail on their absence.
    const references = path.join(__dirname, '..', 'reference');
    if (suite === 'game' && process.env.VANTOR_UPDATE_REFERENCES !== '1' && !fs.existsSync(path.join(references, 'login.png'))) {
      return `no reference pictures of the game in ${references} yet (VANTOR_UPDATE_REFERENCES=1 make web-test-e2e takes them: look at them before committing)`;
    }
  }
  return null;
}

function executable(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch (e) {
    return false;
  }
}

function serviceProgram() {
  const candidates = [process.env.VANTOR_SERVICE_EXE, path.join(SOURCE_DIR, 'build', 'apps', 'vantor-service')];
  return candidates.find((c) => c && executable(c)) || null;
}

// VANTOR_CHROMIUM, else chromium on the PATH (Debian's package installs /usr/bin/chromium).
function chromiumProgram() {
  if (process.env.VANTOR_CHROMIUM) return executable(process.env.VANTOR_CHROMIUM) ? process.env.VANTOR_CHROMIUM : null;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (dir && executable(file)) return file;
    }
  }
  return null;
}

// The web build's folder: VANTOR_WEB_FOLDER, else build-web/play in the source tree.
function webBuildFolder() {
  const folder = process.env.VANTOR_WEB_FOLDER || path.join(SOURCE_DIR, 'build-web', 'play');
  return folder;
}

function tempFolder(prefix) {
  return fs.mkdtempSync(path.join(process.env.TMPDIR || os.tmpdir(), prefix));
}

// The base64 SHA-256 of the certificate's public key, as Chromium's SPKI list takes it.
function spkiHash(pemFile) {
  const pem = fs.readFileSync(pemFile, 'utf8');
  const first = pem.slice(0, pem.indexOf('-----END CERTIFICATE-----') + 25);
  const key = new crypto.X509Certificate(first).publicKey.export({type: 'spki', format: 'der'});
  return crypto.createHash('sha256').update(key).digest('base64');
}

// Starts vantor-service on a free loopback port with its data in a fresh folder; resolves once
// it listens. The service stops when stop() is called or this process ends (its stdin closes).
function startService({webFolder, dataDir, env = {}} = {}) {
  dataDir = dataDir || tempFolder('vantor-browser-service-');
  const args = ['--data-dir', dataDir, '--port', '0', '--stop-on-stdin-eof', '--log-level', 'warning'];
  if (webFolder) args.push('--web-folder', webFolder);
  const child = spawn(serviceProgram(), args, {
    stdio: ['pipe', 'pipe', 'pipe'],
    env: {...process.env, VANTOR_LOG_QUIET: '', ...env},
  });
  let log = '';
  child.stderr.on('data', (d) => {
    log += d;
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error('vantor-service did not say where it listens within 20 s:\n' + log));
    }, 20000);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error('vantor-service ended (' + code + ') before listening:\n' + log));
    });
    readline.createInterface({input: child.stdout}).once('line', (line) => {
      clearTimeout(timer);
      const m = /^listening on (https:\/\/\S+)$/.exec(line);
      if (!m) return reject(new Error('unexpected first line from vantor-service: ' + line));
      const origin = m[1];
      resolve({
        origin,
        playUrl: origin + '/play/',
        dataDir,
        spki: spkiHash(path.join(dataDir, 'server.pem')),
        log: () => log,
        stop: () => new Promise((done) => {
          if (child.exitCode !== null) return done();
          child.once('exit', () => done());
          child.kill('SIGTERM');
        }),
      });
    });
  });
}

// Headless Chromium with a profile of its own, trusting the service's certificate by its key
// (not every certificate error). No sandbox only when running as root, where it can't start.
// `deviceScaleFactor` below 1 gives the page a display of lower density: a program that sizes
// its canvas by the density draws fewer pixels (WebGL is drawn in software here).
async function launchBrowser({spki, args = [], width = 1280, height = 720, deviceScaleFactor = 1} = {}) {
  const profile = tempFolder('vantor-browser-profile-');
  const flags = [
    '--disable-gpu',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-extensions',
    '--mute-audio',
    // Autoplay as after a gesture, so a run does not depend on timing of the first click.
    '--autoplay-policy=no-user-gesture-required',
    `--window-size=${width},${height}`,
  ];
  if (spki) flags.push('--ignore-certificate-errors-spki-list=' + spki);
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumProgram(),
    headless: true,
    // A fresh profile each time (puppeteer passes it as --user-data-dir).
    userDataDir: profile,
    args: flags.concat(args),
    defaultViewport: {width, height, deviceScaleFactor},
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// Records every console error, uncaught exception, unhandled rejection, failed request and
// error answer of a page; problems() lists them (the tests fail on any).
function watch(page, {allowStatus = () => false} = {}) {
  const seen = [];
  page.on('console', (msg) => {
    // An error answer is told below with its address; the console's line names none.
    if (msg.type() !== 'error' || /^Failed to load resource: the server responded/.test(msg.text())) return;
    seen.push('console error: ' + msg.text());
  });
  page.on('pageerror', (error) => seen.push('uncaught: ' + (error && error.message ? error.message : String(error))));
  page.on('requestfailed', (request) => {
    const failure = request.failure();
    // A navigation away cancels what the old page still loaded; that is no failure.
    if (failure && failure.errorText === 'net::ERR_ABORTED') return;
    seen.push('request failed: ' + request.url() + ' ' + (failure ? failure.errorText : ''));
  });
  page.on('response', (response) => {
    if (response.status() >= 400 && !allowStatus(response)) seen.push('answer ' + response.status() + ': ' + response.url());
  });
  return {problems: () => seen.slice(), clear: () => seen.splice(0)};
}

function decodePng(buffer) {
  return PNG.sync.read(Buffer.from(buffer));
}

function pixel(png, x, y) {
  const i = (png.width * y + x) * 4;
  return [png.data[i], png.data[i + 1], png.data[i + 2]];
}

// How far two pictures of the same size differ: the share of pixels whose channels differ by
// more than `tolerance` (the software renderers' rounding differs by a few levels).
function pictureDifference(a, b, tolerance = 24) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let off = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (Math.abs(a.data[i] - b.data[i]) > tolerance || Math.abs(a.data[i + 1] - b.data[i + 1]) > tolerance ||
        Math.abs(a.data[i + 2] - b.data[i + 2]) > tolerance) {
      off++;
    }
  }
  return off / (a.width * a.height);
}

// Compares a screenshot with tests/browser/reference/NAME.png; VANTOR_UPDATE_REFERENCES=1
// writes it instead. A failing comparison leaves the actual picture beside the test's files.
function referencePath(name) {
  return path.join(__dirname, '..', 'reference', name + '.png');
}

function compareWithReference(name, buffer, {maxDifference = 0.02, tolerance = 24, keepFailure = true} = {}) {
  const reference = referencePath(name);
  if (process.env.VANTOR_UPDATE_REFERENCES === '1' || !fs.existsSync(reference)) {
    if (process.env.VANTOR_UPDATE_REFERENCES !== '1') {
      throw new Error('no reference picture ' + reference + ' (VANTOR_UPDATE_REFERENCES=1 writes it)');
    }
    fs.mkdirSync(path.dirname(reference), {recursive: true});
    fs.writeFileSync(reference, buffer);
    return 0;
  }
  const difference = pictureDifference(decodePng(buffer), decodePng(fs.readFileSync(reference)), tolerance);
  if (difference > maxDifference && !keepFailure) throw new Error(`${name}: ${(difference * 100).toFixed(2)}% differ`);
  if (difference > maxDifference) {
    const failures = path.join(process.env.VANTOR_PICTURE_FAILURES || tempFolder('vantor-browser-pictures-'));
    fs.mkdirSync(failures, {recursive: true});
    const actual = path.join(failures, name + '.actual.png');
    fs.writeFileSync(actual, buffer);
    throw new Error(`${name}: ${(difference * 100).toFixed(2)}% of the pixels differ from ${reference} ` +
        `(at most ${(maxDifference * 100).toFixed(2)}%); the picture taken is ${actual}`);
  }
  return difference;
}

module.exports = {
  SOURCE_DIR,
  missing,
  serviceProgram,
  chromiumProgram,
  webBuildFolder,
  tempFolder,
  startService,
  launchBrowser,
  watch,
  decodePng,
  pixel,
  pictureDifference,
  referencePath,
  compareWithReference,
};
