// Nothing lost to the browser or the network: a reload mid-form and a
// dropped connection come back to the same session with the screen as it
// was and the answers typed, the keys typed while away included; leaving
// the page while a form is open asks first.
'use strict';

const harness = require('./harness');
harness.requireSetUp();

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');

// The server's session processes: its children, read from /proc.
function sessionsOf(pid) {
  return fs.readdirSync('/proc').filter((name) => {
    if (!/^\d+$/.test(name)) return false;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'latin1');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid;
    } catch {
      return false;
    }
  }).length;
}

// A line between the browser and the server that the test can cut: every
// connection through it dropped at once, and new ones refused while it is
// down.
async function startLine(serverPort) {
  const port = await harness.freePort();
  const open = new Set();
  let down = false;
  const proxy = net.createServer((browserSide) => {
    if (down) {
      browserSide.destroy();
      return;
    }
    const serverSide = net.connect(serverPort, '127.0.0.1');
    const pair = [browserSide, serverSide];
    open.add(pair);
    browserSide.pipe(serverSide);
    serverSide.pipe(browserSide);
    const end = () => {
      open.delete(pair);
      browserSide.destroy();
      serverSide.destroy();
    };
    browserSide.on('error', end).on('close', end);
    serverSide.on('error', end).on('close', end);
  });
  await new Promise((resolve) => proxy.listen(port, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${port}/`,
    cut() {
      down = true;
      for (const [a, b] of open) {
        a.destroy();
        b.destroy();
      }
      open.clear();
    },
    mend() { down = false; },
    close: () => new Promise((resolve) => { proxy.close(resolve); for (const [a, b] of open) { a.destroy(); b.destroy(); } }),
  };
}

// The text layer's rows.
function screenText(page) {
  return page.evaluate(() => Array.from(document.getElementById('text').children, (row) => row.textContent).join('\n'));
}

// Where two pictures differ, but for the underline cursor's two scan lines
// (13 and 14 of a 9 x 16 cell), which blink.
function cursorAside(actual, expected) {
  const differing = [];
  for (let p = 0; p < harness.WIDTH * harness.HEIGHT; ++p) {
    const at = 3 * p, x = p % harness.WIDTH, y = Math.floor(p / harness.WIDTH);
    if (actual.subarray(at, at + 3).equals(expected.subarray(at, at + 3))) continue;
    if (y % 16 === 13 || y % 16 === 14) continue;
    differing.push({ x, y });
  }
  return differing.slice(0, 5);
}

async function intoTheForm(page, typed) {
  await harness.waitForQuiet(page);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await harness.waitForQuiet(page);
  await page.keyboard.type(typed);
  await harness.waitForQuiet(page, 500);
}

test('a reload mid-form asks first, then comes back to the same form with the answers and the screen as it was', async () => {
  const server = await harness.startServer();
  const browser = await harness.launchBrowser();
  const { page } = browser;
  try {
    await harness.recordFrames(page);
    await page.goto(server.url);
    await intoTheForm(page, 'Half a handle');
    const before = await harness.readCanvas(page);
    const token = await page.evaluate(() => sessionStorage.getItem('kvr-session-token'));
    assert.match(token, /^[0-9a-f]{64}$/);

    const asked = [];
    page.on('dialog', (dialog) => {
      asked.push(dialog.type());
      dialog.accept();
    });
    await page.reload();
    await harness.waitForQuiet(page);
    assert.deepEqual(asked, ['beforeunload'], 'leaving the open form asked first');
    assert.equal(sessionsOf(server.process.pid), 1, 'the same session, no new one');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('kvr-session-token')), token);
    // The same picture, but for the blinking cursor's phase.
    const after = await harness.readCanvas(page);
    const differing = cursorAside(after, before);
    assert.deepEqual(differing, [], 'the screen as it was');

    await page.keyboard.type(' more');
    await harness.waitForQuiet(page, 500);
    assert.match(await screenText(page), /Half a handle more/);
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('a dropped connection is got back with a note beside the picture, and the keys typed meanwhile reach the form', async () => {
  const server = await harness.startServer();
  const line = await startLine(server.port);
  const browser = await harness.launchBrowser();
  const { page } = browser;
  try {
    await harness.recordFrames(page);
    await page.goto(line.url);
    await intoTheForm(page, 'Half a handle');

    line.cut();
    await page.locator('#reconnecting').waitFor({ state: 'visible', timeout: 5000 });
    assert.match(await page.locator('#reconnecting').textContent(), /Reconnecting/);
    await page.keyboard.type(' typed away');
    await harness.sleep(1000);
    line.mend();
    await page.locator('#reconnecting').waitFor({ state: 'hidden', timeout: 10000 });
    await harness.waitForQuiet(page, 500);
    assert.match(await screenText(page), /Half a handle typed away/);
    assert.equal(sessionsOf(server.process.pid), 1, 'the same session, no new one');
    assert.equal(await page.locator('#again').isVisible(), false, 'the session goes on');
  } finally {
    await browser.close();
    await line.close();
    await server.stop();
  }
});

test('a duplicated tab takes the session over and the first tab stays away, saying so', async () => {
  const server = await harness.startServer();
  const browser = await harness.launchBrowser();
  const { page } = browser;
  try {
    await harness.recordFrames(page);
    await page.goto(server.url);
    await intoTheForm(page, 'Half a handle');
    const token = await page.evaluate(() => sessionStorage.getItem('kvr-session-token'));

    // A duplicated tab starts with a copy of the first one's sessionStorage.
    const duplicate = await browser.context.newPage();
    await duplicate.addInitScript((copied) => sessionStorage.setItem('kvr-session-token', copied), token);
    await harness.recordFrames(duplicate);
    await duplicate.goto(server.url);
    await harness.waitForQuiet(duplicate);
    assert.match(await screenText(duplicate), /Half a handle/);
    await page.locator('#again').waitFor({ state: 'visible', timeout: 5000 });
    assert.match(await page.locator('#notice-text').textContent(), /another tab/);

    await harness.sleep(1500);
    await duplicate.keyboard.type(' more');
    await harness.waitForQuiet(duplicate, 500);
    assert.match(await screenText(duplicate), /Half a handle more/, 'the duplicate keeps the session');
    assert.equal(sessionsOf(server.process.pid), 1);
  } finally {
    await browser.close();
    await server.stop();
  }
});
