// "Add your samples" in Debian's Chromium: after a board application is
// stored, three files are sent at once from the page; the one over the
// limit is refused with its message, the other two arrive whole and
// private in the application's samples/ folder.
'use strict';

const harness = require('./harness');
harness.requireSetUp();

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

// The board application typed with the keyboard through both closing pages.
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
  for (let turn = 0; turn < 4; ++turn) {
    await page.keyboard.press('PageDown');
    await harness.waitForQuiet(page, 500);
  }
  await harness.waitForQuiet(page, 2500, 60000);
  await page.keyboard.press('Enter');
  await harness.waitForQuiet(page, 2500, 60000);
  await page.keyboard.press('Enter');
  await page.locator('#again').waitFor({ state: 'visible', timeout: 60000 });
}

function bytes(size, seed) {
  const buffer = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) buffer[i] = (seed + i * 7) % 251;
  return buffer;
}

test('three samples from the page: the one over the limit is refused with its message, the others stored exactly', async () => {
  const settings = harness.scratchDirectory('kvr-samples-config-');
  const config = path.join(settings, 'kvr-app.toml');
  fs.writeFileSync(config, '[samples]\nmax_file_mb = 1\n');
  const server = await harness.startServer({ args: ['--config', config] });
  const browser = await harness.launchBrowser();
  try {
    const { page } = browser;
    await harness.recordFrames(page);
    await page.goto(server.url);
    await applyWithTheKeyboard(page, 'Sam Ples', 'SP');
    await page.locator('#samples').waitFor({ state: 'visible', timeout: 10000 });
    assert.match(await page.locator('#samples-limits').textContent(), /up to 50 files, 1 MB each and 100 MB in all/);

    const files = [
      { name: 'logo.ans', mimeType: 'application/octet-stream', buffer: bytes(300000, 1) },
      { name: 'too big.zip', mimeType: 'application/zip', buffer: bytes(1048577, 2) },
      { name: 'pack.arj', mimeType: 'application/octet-stream', buffer: bytes(70000, 3) },
    ];
    await page.setInputFiles('#samples-files', files);
    await page.waitForFunction(() => {
      const items = document.querySelectorAll('#samples-list li');
      return items.length === 3 && Array.from(items).every((item) => item.className !== '');
    }, null, { timeout: 30000 });
    const rows = await page.$$eval('#samples-list li', (items) => items.map((item) => ({
      name: item.querySelector('.sample-name').textContent,
      status: item.querySelector('.sample-status').textContent,
      stored: item.className === 'sample-stored',
      progress: item.querySelector('progress').value,
    })));
    assert.deepEqual(rows.map((row) => [row.name, row.stored]), [['logo.ans', true], ['too big.zip', false], ['pack.arj', true]]);
    assert.equal(rows[1].status, 'Too large: a sample may be at most 1 MB.');
    assert.equal(rows[0].progress, 1);

    const folders = fs.readdirSync(server.inbox).filter((name) => /^\d{8}T\d{6}Z-\d{4}$/.test(name));
    assert.equal(folders.length, 1);
    const samples = path.join(server.inbox, folders[0], 'samples');
    assert.deepEqual(fs.readdirSync(samples).sort(), ['logo.ans', 'pack.arj']);
    for (const file of [files[0], files[2]]) {
      const stored = path.join(samples, file.name);
      assert.ok(fs.readFileSync(stored).equals(file.buffer), `${file.name} arrived exactly`);
      assert.equal(fs.statSync(stored).mode & 0o777, 0o600, `${file.name} is private`);
    }
  } finally {
    await browser.close();
    assert.equal((await server.stop()).code, 0);
    fs.rmSync(settings, { recursive: true, force: true });
  }
});
