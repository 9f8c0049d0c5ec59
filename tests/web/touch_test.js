// A phone's way through the page: with touch emulation, a board application
// completed by taps on the picture (the menu's item, each field) and the key
// bar's keys, its answers typed as the on-screen keyboard types them; the
// file in the inbox and the download are the golden file byte for byte.
'use strict';

const harness = require('./harness');
harness.requireSetUp();

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

// The answers of tests/data/board-application.app, by page and form row,
// each page's in an order of its own so that the taps move up and down.
const ANSWERS = [
  [[3, 'José Müller-Núñez de la Peña y Çaçador, alias «el Pepé» Jr'], [12, 'sysop@nandu.example'],
    [1, 'Ñandú ░▒▓ Sysöp ▓▒░ Crew!'], [9, '+34-95-555-0199/V34'], [2, 'ÉB'], [7, 'Málaga, Andalucía'],
    [4, '21'], [8, 'España'], [5, 'M'], [6, 'Calle de la Estación 12, 3º 2ª']],
  [[9, 'Zoë, Çelik, Ångström'], [1, '╔═ Ñandú BBS ═╗'], [4, 'KOLVAR PRODUCTIONS ░▒▓█ world HQ █▓▒░ and member board ■■■'],
    [2, '+34-95-555-0100'], [8, 'Y'], [3, '24h, 7 días'], [5, 'of two art groups']],
  [[6, '└──────────────────────────────────────┘'], [1, 'Art ▄▀▄ Art ▄▀▄ Art ▄▀▄ Art ▄▀▄ Art ▄▀▄ '],
    [4, '┌──────────────────────────────────────┐'], [2, 'RA 2.02'], [5, '│ ansi packs since \'94 · ≈3 GB of art  │']],
  [[13, '───────────────────────────────────────────────────────────────────────────'],
    [4, 'References: Zoë (iCE), Ñandú (ACiD).'],
    [3, 'Because KOLVAR rocks the scene: ░▒▓█ best ansi, ascii and vga art! █▓▒░ ¡Sí']],
];
const FORM_ROW_OFFSET = 9;
const DATE_LINE = /\r\n Date: \d\d-\d\d-\d{4} {46}Time: \d\d:\d\d:\d\d\r\n/;

// A tap on the middle of a cell of the picture, as a finger gives it.
async function tapCell(page, row, column) {
  const box = await page.evaluate(() => document.getElementById('picture').getBoundingClientRect().toJSON());
  await page.touchscreen.tap(box.left + (column - 0.5) * box.width / 80, box.top + (row - 0.5) * box.height / 25);
}

async function tapKey(page, label) {
  await page.getByRole('button', { name: label, exact: true }).tap();
}

// The page's text layer, row by row.
function screenText(page) {
  return page.evaluate(() => document.getElementById('text').textContent);
}

// Every file under the inbox, in folders too.
function inboxFiles(inbox) {
  return fs.readdirSync(inbox, { recursive: true }).filter((name) => fs.statSync(path.join(inbox, name)).isFile());
}

test('a board application completed by taps and the on-screen keyboard is the golden file', async () => {
  const server = await harness.startServer();
  const browser = await harness.launchBrowser({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const { page } = browser;
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  try {
    await harness.recordFrames(page);
    await page.goto(server.url);
    await harness.waitForQuiet(page);
    const cdp = await browser.context.newCDPSession(page);

    // A tap beside the items does nothing; one on "board application" opens it.
    await tapCell(page, 18, 20);
    await harness.waitForQuiet(page, 500);
    assert.match(await screenText(page), /board application/);
    await tapCell(page, 18, 40);
    await page.waitForFunction(() => /Page 1\/4 +SysOp General Info/.test(document.getElementById('text').textContent));
    await harness.waitForQuiet(page, 500);

    const download = page.waitForEvent('download', { timeout: 60000 });
    for (let formPage = 1; formPage <= 4; ++formPage) {
      for (const [row, answer] of ANSWERS[formPage - 1]) {
        await tapCell(page, row + FORM_ROW_OFFSET, 2);
        await cdp.send('Input.insertText', { text: answer });
      }
      await harness.waitForQuiet(page, 500);
      await tapKey(page, 'PgDn');
      await harness.waitForQuiet(page, 500);
    }
    // The closing pages wait for Enter after their typewriter's pauses.
    await harness.waitForQuiet(page, 2500, 60000);
    await tapKey(page, 'Enter');
    await harness.waitForQuiet(page, 2500, 60000);
    await tapKey(page, 'Enter');
    await page.locator('#again').waitFor({ state: 'visible', timeout: 60000 });

    const saved = await download;
    assert.equal(saved.suggestedFilename(), 'Éb-kvr.app');
    const files = inboxFiles(server.inbox).filter((file) => path.basename(file) === 'Éb-kvr.app');
    assert.equal(files.length, 1, `one Éb-kvr.app in the inbox: ${inboxFiles(server.inbox)}`);
    const onServer = fs.readFileSync(path.join(server.inbox, files[0]));
    assert.ok(onServer.equals(fs.readFileSync(await saved.path())), 'the download is the file on the server');
    const text = onServer.toString('latin1');
    const dateLine = text.match(DATE_LINE);
    assert.ok(dateLine, 'a date line');
    const golden = fs.readFileSync(path.join(__dirname, '..', 'data', 'board-application.app'), 'latin1');
    assert.equal(text, golden.replace(DATE_LINE, dateLine[0]), 'the golden file, but for the date line');
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await server.stop();
  }
});
