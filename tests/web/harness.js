// What the browser tests share: the built program serving on a free local
// port in a scratch directory, Debian's Chromium driven by playwright-core,
// the canvas read back, and the pixel renderer's picture of a screen to
// compare it with.
//
// ctest runs each test file with node and sets KVR_APP (the program) and
// KVR_SCREENSHOTS (the screenshots tool); a file exits with 77 (skipped)
// where the browser or the driver is not installed.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const CHROMIUM = '/usr/bin/chromium';
const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];
const WIDTH = 720, HEIGHT = 400;
const SKIPPED = 77;

// Ends the run as skipped, saying why, when something the tests need is not
// installed.
function requireSetUp() {
  const missing = [];
  if (!fs.existsSync(CHROMIUM)) missing.push(CHROMIUM);
  if (!process.env.KVR_APP || !fs.existsSync(process.env.KVR_APP)) missing.push('KVR_APP');
  try {
    require.resolve('playwright-core');
  } catch {
    missing.push('playwright-core (npm ci in tests/web)');
  }
  if (missing.length > 0) {
    console.log(`skipped: missing ${missing.join(', ')}`);
    process.exit(SKIPPED);
  }
}

function scratchDirectory(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

// Starts `kvr-app --serve 127.0.0.1:<free port>` (with any further
// arguments) in a scratch directory, its inbox, and waits until it listens.
// program: the built kvr-app, or a test tool built from the same program
// (KVR_SHORT_WEB_APP: a page gone is waited for three seconds, the idle
// limit is eight).
// stop() ends it with SIGTERM and resolves with its exit code; the scratch
// directory is removed unless keepInbox.
async function startServer({ args = [], keepInbox = false, program = process.env.KVR_APP } = {}) {
  const port = await freePort();
  const inbox = scratchDirectory('kvr-web-inbox-');
  // As root the server must be told whom to run as: the same account here.
  const user = ['--user', os.userInfo().username];
  const child = spawn(path.resolve(program), ['--serve', `127.0.0.1:${port}`, ...user, ...args], {
    cwd: inbox,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let log = '';
  child.stderr.on('data', (chunk) => { log += chunk; });
  child.once('error', (error) => { log += error.message; });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  let running = true;
  exited.then(() => { running = false; });
  const deadline = Date.now() + 10000;
  while (!(await canConnect(port))) {
    if (!running || Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`the server did not start listening on ${port}: ${log}`);
    }
    await sleep(50);
  }
  return {
    port,
    url: `http://127.0.0.1:${port}/`,
    inbox,
    process: child,
    log: () => log,
    async stop() {
      if (running) child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      const result = await exited;
      clearTimeout(timer);
      if (!keepInbox) fs.rmSync(inbox, { recursive: true, force: true });
      return result;
    },
  };
}

// Debian's Chromium with a fresh profile of its own; options go to the
// context (viewport, hasTouch, isMobile, deviceScaleFactor). close() ends it
// and removes the profile.
async function launchBrowser(options = {}) {
  const { chromium } = require('playwright-core');
  const profile = scratchDirectory('kvr-chromium-');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 960, height: 720 },
    acceptDownloads: true,
    ...options,
  });
  const page = context.pages()[0] || (await context.newPage());
  return {
    context,
    page,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Before the page's script runs: every FRAME's colours (or null where a
// FRAME left them) and its time, in window.kvrFrames.
async function recordFrames(page) {
  await page.addInitScript(() => {
    window.kvrFrames = [];
    window.addEventListener('kvr-frame', (event) => {
      const colours = event.detail.colours;
      window.kvrFrames.push({ at: performance.now(), colours: colours ? Array.from(colours) : null });
    });
  });
}

// Resolves once no FRAME has come for quietMs (at most timeoutMs in all).
async function waitForQuiet(page, quietMs = 1000, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  let lastCount = -1, since = Date.now();
  while (Date.now() < deadline) {
    const count = await page.evaluate(() => (window.kvrFrames ? window.kvrFrames.length : 0));
    if (count !== lastCount) {
      lastCount = count;
      since = Date.now();
    } else if (count > 0 && Date.now() - since >= quietMs) {
      return;
    }
    await sleep(100);
  }
  throw new Error('the page never settled');
}

// The canvas as RGB bytes, 720 x 400 x 3.
async function readCanvas(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let at = 0; at < data.length; at += 4) {
      text += String.fromCharCode(data[at], data[at + 1], data[at + 2]);
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// The pixel renderer's picture of a screen the screenshots tool shoots
// (main-menu, information, form, closing, sign-off), as RGB bytes.
let rasterDirectory = null;
function rasterImage(name) {
  if (!rasterDirectory) {
    rasterDirectory = scratchDirectory('kvr-raster-');
    execFileSync(path.resolve(process.env.KVR_SCREENSHOTS), ['--raw', rasterDirectory], { stdio: 'ignore' });
    process.once('exit', () => fs.rmSync(rasterDirectory, { recursive: true, force: true }));
  }
  return fs.readFileSync(path.join(rasterDirectory, `${name}.rgb`));
}

// How many pixels two RGB pictures differ in, and where the first is.
function compareImages(actual, expected) {
  let differing = 0, first = null;
  for (let p = 0; p < WIDTH * HEIGHT; ++p) {
    const at = 3 * p;
    if (actual[at] !== expected[at] || actual[at + 1] !== expected[at + 1] || actual[at + 2] !== expected[at + 2]) {
      if (!first) {
        first = { x: p % WIDTH, y: Math.floor(p / WIDTH),
          actual: [...actual.subarray(at, at + 3)], expected: [...expected.subarray(at, at + 3)] };
      }
      ++differing;
    }
  }
  return { differing, first };
}

// A reviewer of the review board, added to the accounts file with the
// program's own command.
function addReviewer(accounts, name, password) {
  execFileSync(path.resolve(process.env.KVR_APP), ['--reviewers', accounts, '--add-reviewer', name], {
    input: `${password}\n`,
    stdio: ['pipe', 'ignore', 'pipe'],
  });
}

// Logs the page in to the review board through its login form; the
// board's files under /review/ answer only then.
async function logInToBoard(page, url, name, password) {
  await page.goto(`${url}review/login`);
  await page.fill('input[name=name]', name);
  await page.fill('input[name=password]', password);
  await Promise.all([page.waitForNavigation(), page.click('main.login button')]);
  if (!/\/review\/$/.test(page.url())) {
    throw new Error(`the login failed: ${await page.locator('main').innerText()}`);
  }
}

module.exports = {
  addReviewer, logInToBoard,
  WIDTH, HEIGHT, SKIPPED,
  requireSetUp, scratchDirectory, freePort, sleep,
  startServer, launchBrowser, recordFrames, waitForQuiet, readCanvas, rasterImage, compareImages,
};
