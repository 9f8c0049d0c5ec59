// The server behind the page, in Debian's Chromium: an application typed
// with the browser's keyboard lands in the inbox and comes down as the same
// bytes; a closed tab not reopened in time ends its session, writing
// nothing; two browsers apply at once; a caller over --max-sessions gets the
// busy page.
'use strict';

const harness = require('./harness');
harness.requireSetUp();

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

async function openPage(server) {
  const browser = await harness.launchBrowser();
  await harness.recordFrames(browser.page);
  const response = await browser.page.goto(server.url);
  browser.status = response.status();
  return browser;
}

// The server's session processes: its children, read from /proc.
function sessionsOf(pid) {
  const children = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'latin1');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[1]) === pid) children.push(Number(name));
  }
  return children;
}

async function waitFor(condition, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) return false;
    await harness.sleep(10);
  }
  return true;
}

// Every file under the inbox, hidden and temporary ones too, as paths
// relative to it.
function inboxFiles(inbox) {
  const files = [];
  for (const entry of fs.readdirSync(inbox, { withFileTypes: true })) {
    if (!entry.isDirectory()) {
      files.push(entry.name);
      continue;
    }
    for (const inner of fs.readdirSync(path.join(inbox, entry.name))) files.push(`${entry.name}/${inner}`);
  }
  return files.sort((a, b) => path.basename(a).localeCompare(path.basename(b)));
}

// From the main menu, the board application: the handle and abbreviation
// typed, the pages turned with PgDn, both closing pages read to their
// "Press enter...". Resolves with the download the page offered.
async function applyWithTheKeyboard(page, handle, abbreviation) {
  await harness.waitForQuiet(page);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await harness.waitForQuiet(page);
  await page.keyboard.type(handle);
  await page.keyboard.press('Enter');
  await page.keyboard.type(abbreviation);
  await page.keyboard.press('Enter');
  await harness.waitForQuiet(page, 500);
  const download = page.waitForEvent('download', { timeout: 60000 });
  for (let turn = 0; turn < 4; ++turn) {
    await page.keyboard.press('PageDown');
    await harness.waitForQuiet(page, 500);
  }
  // The typewriter pauses a second between some lines: quiet for longer
  // than that is the page waiting for Enter.
  await harness.waitForQuiet(page, 2500, 60000);
  await page.keyboard.press('Enter');
  await harness.waitForQuiet(page, 2500, 60000);
  await page.keyboard.press('Enter');
  await page.locator('#again').waitFor({ state: 'visible', timeout: 60000 });
  return download;
}

// The file in the inbox and the download are the same bytes: the handle
// and abbreviation as code page 437, CR LF lines, the date line's form.
async function expectApplication(server, download, handle, abbreviation, handleBytes) {
  const name = `${abbreviation.toLowerCase()}-kvr.app`;
  assert.equal(download.suggestedFilename(), name);
  const files = inboxFiles(server.inbox).filter((file) => path.basename(file) === name);
  assert.equal(files.length, 1, `one ${name} in the inbox: ${inboxFiles(server.inbox)}`);
  const onServer = fs.readFileSync(path.join(server.inbox, files[0]));
  const downloaded = fs.readFileSync(await download.path());
  assert.ok(onServer.equals(downloaded), 'the download is the file on the server, byte for byte');
  const text = onServer.toString('latin1');
  assert.ok(text.includes(`\r\n      Your handle: ${handleBytes}\r\n  2-letter abbrev: ${abbreviation}\r\n`), text);
  assert.match(text, /\r\n Date: \d\d-\d\d-\d{4} {46}Time: \d\d:\d\d:\d\d\r\n/);
  assert.equal(text.split('\r\n').length - 1, 128, '128 lines');
  assert.ok(!/[^\r]\n/.test(text), 'every line ends in CR LF');
}

test('a board application typed in the browser lands in the inbox and downloads as the same bytes', async () => {
  const server = await harness.startServer();
  const browser = await openPage(server);
  try {
    // "á" is 0xA0 in code page 437.
    const download = await applyWithTheKeyboard(browser.page, 'Zed Nási', 'ZN');
    await expectApplication(server, download, 'Zed Nási', 'ZN', 'Zed N\xa0si');
    assert.match(await browser.page.locator('#download').textContent(), /zn-kvr\.app/);
    assert.ok(await waitFor(() => server.log().includes(' end=completed file="'), 5000), server.log());
  } finally {
    await browser.close();
    assert.equal((await server.stop()).code, 0);
  }
});

test('a tab closed mid-form is waited for, and not reopened in time its session ends, writing nothing', async () => {
  const server = await harness.startServer({ program: process.env.KVR_SHORT_WEB_APP });
  const browser = await openPage(server);
  try {
    const { page } = browser;
    await harness.waitForQuiet(page);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await harness.waitForQuiet(page);
    await page.keyboard.type('Half a handle');
    await harness.waitForQuiet(page, 500);
    assert.equal(sessionsOf(server.process.pid).length, 1);
    await page.close();
    await harness.sleep(1000);
    assert.equal(sessionsOf(server.process.pid).length, 1, 'the session waits for its page');
    assert.ok(await waitFor(() => sessionsOf(server.process.pid).length === 0, 4000),
      'the session\'s process is gone once its three seconds are up');
    assert.deepEqual(inboxFiles(server.inbox), [], 'no file, no folder, no temporary file');
    assert.ok(await waitFor(() => server.log().includes(' end=carrier-lost file=-'), 1000), server.log());
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('two browsers at once each complete their own application', async () => {
  const server = await harness.startServer();
  const first = await openPage(server);
  const second = await openPage(server);
  try {
    const [firstDownload, secondDownload] = await Promise.all([
      applyWithTheKeyboard(first.page, 'First Sysop', 'FI'),
      applyWithTheKeyboard(second.page, 'Second Sysop', 'SE'),
    ]);
    await expectApplication(server, firstDownload, 'First Sysop', 'FI', 'First Sysop');
    await expectApplication(server, secondDownload, 'Second Sysop', 'SE', 'Second Sysop');
  } finally {
    await first.close();
    await second.close();
    await server.stop();
  }
});

test('at --max-sessions the next caller gets the busy page, and a seat that comes free is taken again', async () => {
  // A closed tab's seat comes free once its session stops waiting for it.
  const server = await harness.startServer({ args: ['--max-sessions', '1'], program: process.env.KVR_SHORT_WEB_APP });
  const seated = await openPage(server);
  let waiting = null;
  try {
    await harness.waitForQuiet(seated.page);
    waiting = await openPage(server);
    assert.equal(waiting.status, 503);
    assert.match(await waiting.page.locator('body').textContent(), /busy/);

    await seated.page.close();
    assert.ok(await waitFor(() => sessionsOf(server.process.pid).length === 0, 5000));
    const response = await waiting.page.goto(server.url);
    assert.equal(response.status(), 200);
    await harness.waitForQuiet(waiting.page);
    assert.equal(sessionsOf(server.process.pid).length, 1);
  } finally {
    await seated.close();
    if (waiting) await waiting.close();
    await server.stop();
  }
});
