// The review board in Chromium: a reviewer logs in, finds a new application
// in the list, opens it, reads its answers, sees its ANSI sample drawn pixel
// for pixel as the shared rasterizer draws it, accepts it with a note; a
// second reviewer sees the decision.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./harness');

const REFERENCE = '20261213T061502Z-0001';
const PASSWORDS = { ana: 'ana has a long password', bo: 'bo has a long password too' };

// A small ANSI picture, 40 columns by its SAUCE record, with iCE colours:
// colours, blocks, a bright background, a line longer than 40 columns that
// wraps there, and the record after an end-of-file byte.
function ansiSample() {
  const art = Buffer.concat([
    Buffer.from('\x1b[0;1;33;44m KOLVAR \x1b[0;31m\xdb\xdb\xb2\xb1\xb0\x1b[0m\r\n', 'latin1'),
    Buffer.from('\x1b[5;47;30m iCE \x1b[0m \x1b[32mgreen\x1b[1m bright\x1b[0m\r\n', 'latin1'),
    Buffer.from('\x1b[36m' + '0123456789'.repeat(5) + '\x1b[0m\r\n', 'latin1'),
    Buffer.from('\x1b[2C\x1b[35m\xc9\xcd\xcd\xbb\x1b[0m\r\n', 'latin1'),
  ]);
  const sauce = Buffer.alloc(128, 0);
  sauce.write('SAUCE00', 0, 'latin1');
  sauce.write('Review test'.padEnd(35, ' '), 7, 'latin1');
  sauce.write('kvr'.padEnd(20, ' '), 42, 'latin1');
  sauce.write('KOLVAR'.padEnd(20, ' '), 62, 'latin1');
  sauce.write('20261213', 82, 'latin1');
  sauce.writeUInt32LE(art.length, 90);
  sauce[94] = 1;  // character
  sauce[95] = 1;  // ANSi
  sauce.writeUInt16LE(40, 96);  // width
  sauce.writeUInt16LE(4, 98);   // lines
  sauce[105] = 1;  // iCE colours
  return Buffer.concat([art, Buffer.from([0x1a]), sauce]);
}

async function logIn(page, url, name) {
  await page.goto(`${url}review/`);
  assert.match(page.url(), /\/review\/login$/);
  await harness.logInToBoard(page, url, name, PASSWORDS[name]);
}

// The drawn canvas as RGB bytes, with its size.
async function readArt(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.querySelector('div.art.drawn canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let at = 0; at < data.length; at += 4) text += String.fromCharCode(data[at], data[at + 1], data[at + 2]);
    return { width: canvas.width, height: canvas.height, base64: btoa(text) };
  });
  return { width, height, rgb: Buffer.from(base64, 'base64') };
}

async function main() {
  harness.requireSetUp();
  if (!process.env.KVR_ANSI_RASTER || !fs.existsSync(process.env.KVR_ANSI_RASTER)) {
    console.log('skipped: missing KVR_ANSI_RASTER');
    process.exit(harness.SKIPPED);
  }
  const scratch = harness.scratchDirectory('kvr-review-');
  const inbox = path.join(scratch, 'inbox');
  const accounts = path.join(scratch, 'reviewers');
  const folder = path.join(inbox, REFERENCE);
  fs.mkdirSync(path.join(folder, 'samples'), { recursive: true, mode: 0o700 });
  fs.copyFileSync(path.join(__dirname, '..', 'data', 'board-application.app'), path.join(folder, 'eb-kvr.app'));
  const sample = path.join(folder, 'samples', 'review.ans');
  fs.writeFileSync(sample, ansiSample());
  // Files that would run script in the board's origin if it ever served them as pages.
  const script = '<script>localStorage.setItem("owned", location.href)</script>';
  fs.writeFileSync(path.join(folder, 'samples', 'zz-page.html'), `<html><body>${script}</body></html>`);
  fs.writeFileSync(path.join(folder, 'samples', 'zz-picture.svg'),
    `<svg xmlns="http://www.w3.org/2000/svg"><script>localStorage.setItem("owned", "svg")</script></svg>`);
  harness.addReviewer(accounts, 'ana', PASSWORDS.ana);
  harness.addReviewer(accounts, 'bo', PASSWORDS.bo);
  // What the shared rasterizer draws of the sample: 40 columns by its
  // record, 9 x 16 pixels a cell.
  const rasterDirectory = path.join(scratch, 'raster');
  fs.mkdirSync(rasterDirectory);
  execFileSync(path.resolve(process.env.KVR_ANSI_RASTER), [sample, rasterDirectory]);
  const expected = fs.readFileSync(path.join(rasterDirectory, 'image.rgb'));

  const server = await harness.startServer({ args: ['--inbox', inbox, '--reviewers', accounts] });
  let browser = await harness.launchBrowser();
  try {
    let { page } = browser;
    await logIn(page, server.url, 'ana');
    const row = page.locator('table.list tbody tr');
    assert.equal(await row.count(), 1);
    const rowText = await row.innerText();
    assert.match(rowText, /Ñandú ░▒▓ Sysöp ▓▒░ Crew!/);
    assert.match(rowText, /\bboard\b/);
    assert.match(rowText, /sysop@nandu\.example/);
    assert.match(rowText, /\bnew\b/);

    await Promise.all([page.waitForNavigation(), row.locator('a').first().click()]);
    const answers = await page.locator('section.answers pre').innerText();
    assert.match(answers, /Your handle: Ñandú ░▒▓ Sysöp ▓▒░ Crew!/);
    // The answers are text: the browser finds them.
    assert.ok(await page.evaluate(() => window.find('sysop@nandu.example')));

    await page.waitForSelector('div.art.drawn', { timeout: 10000 });
    const art = await readArt(page);
    assert.equal(art.width, 40 * 9);
    assert.equal(art.width * art.height * 3, expected.length);
    assert.equal(art.rgb.length, expected.length);
    let differing = 0;
    for (let at = 0; at < expected.length; ++at) if (art.rgb[at] !== expected[at]) ++differing;
    assert.equal(differing, 0, 'the canvas differs from the rasterizer');

    await page.fill('textarea[name=note]', 'Fine <b>board</b>, welcome!');
    await Promise.all([page.waitForNavigation(), page.click('button[value=accepted]')]);
    assert.match(await page.locator('p.decided').innerText(), /accepted by ana/);
    await Promise.all([page.waitForNavigation(), page.click('header button')]);
    assert.match(page.url(), /\/review\/login$/);
    await browser.close();

    browser = await harness.launchBrowser();
    page = browser.page;
    await logIn(page, server.url, 'bo');
    assert.match(await page.locator('table.list tbody tr').innerText(), /\baccepted\b/);
    await Promise.all([page.waitForNavigation(), page.locator('table.list tbody tr a').first().click()]);
    assert.match(await page.locator('p.decided').innerText(), /accepted by ana at \d{4}-\d\d-\d\d \d\d:\d\d UTC/);
    assert.equal(await page.locator('blockquote.note').innerText(), 'Fine <b>board</b>, welcome!');

    // The HTML and SVG samples, opened as their links go, never run here.
    const links = await page.locator('figure.sample a').evaluateAll((all) => all.map((a) => a.href));
    assert.equal(links.length, 3);
    for (const link of links.slice(1)) {
      const reply = await page.request.get(link);
      assert.equal(reply.headers()['content-type'], 'application/octet-stream');
      assert.match(reply.headers()['content-disposition'], /^attachment;/);
      assert.match(reply.headers()['content-security-policy'], /^sandbox;/);
      await page.goto(link).catch(() => {});  // a download, not a page
    }
    await page.goto(`${server.url}review/`);
    assert.equal(await page.evaluate(() => localStorage.getItem('owned')), null);
    console.log('review board: ok');
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
