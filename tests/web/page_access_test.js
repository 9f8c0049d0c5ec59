// The page around the picture: sharp scaling with even VGA pixels, the
// text layer and what it announces, the keyboard after the end, zoom, and
// the key bar on a phone.
'use strict';

const harness = require('./harness');
harness.requireSetUp();

const test = require('node:test');
const assert = require('node:assert/strict');

const MSG_FRAME = 0x01, MSG_FILE = 0x02, MSG_END = 0x03;
const CELLS = 2000;

// A FRAME with every cell given, the 16 colours of the VGA's power-on
// palette with white at 255, and the cursor hidden.
function wholeFrame(cellAt) {
  const cells = Buffer.alloc(2 * CELLS);
  for (let i = 0; i < CELLS; ++i) cells.set(cellAt(i % 80, Math.floor(i / 80)), 2 * i);
  const colours = Buffer.alloc(48);
  for (let c = 0; c < 16; ++c) {
    const high = c & 8 ? 85 : 0;
    colours.set([(c & 4 ? 170 : 0) + high, (c & 2 ? 170 : 0) + high, (c & 1 ? 170 : 0) + high], 3 * c);
  }
  const parts = [Buffer.from([MSG_FRAME, 3]), colours, Buffer.from([1, 1, 0])];
  for (let at = 0; at < CELLS; at += 250) parts.push(Buffer.from([at & 0xFF, at >> 8, 250]), cells.subarray(2 * at, 2 * at + 500));
  return Buffer.concat(parts);
}

// A page whose session is the given script instead of the program's.
async function openFakeSession(server, options, run) {
  const browser = await harness.launchBrowser(options);
  browser.errors = [];
  browser.page.on('pageerror', (error) => browser.errors.push(error.message));
  await browser.page.routeWebSocket(/\/session$/, run);
  await harness.recordFrames(browser.page);
  await browser.page.goto(server.url);
  await browser.page.waitForFunction(() => window.kvrFrames.length >= 1);
  return browser;
}

async function openRealSession(server, options) {
  const browser = await harness.launchBrowser(options);
  browser.errors = [];
  browser.page.on('pageerror', (error) => browser.errors.push(error.message));
  await harness.recordFrames(browser.page);
  await browser.page.goto(server.url);
  await harness.waitForQuiet(browser.page);
  return browser;
}

function rect(page, selector) {
  return page.evaluate((s) => document.querySelector(s).getBoundingClientRect().toJSON(), selector);
}

function overlaps(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// What the window shows of one line across the picture, as the red of each
// screen pixel from 0 to 1.
async function screenLine(page, y) {
  const png = await page.screenshot();
  return page.evaluate(async ({ data, y }) => {
    const picture = new Image();
    picture.src = `data:image/png;base64,${data}`;
    await picture.decode();
    const canvas = document.createElement('canvas');
    canvas.width = picture.width;
    canvas.height = picture.height;
    const context = canvas.getContext('2d');
    context.drawImage(picture, 0, 0);
    const line = context.getImageData(0, y, picture.width, 1).data;
    return Array.from({ length: picture.width }, (_, x) => line[4 * x] / 255);
  }, { data: png.toString('base64'), y });
}

test('at 1366x768 the picture is 4:3 on black beside the panel and every VGA pixel column is equally wide', async () => {
  const server = await harness.startServer();
  // White full blocks in every other cell: 40 stripes 9 VGA pixels wide.
  const browser = await openFakeSession(server, { viewport: { width: 1366, height: 768 } }, (socket) => {
    socket.send(wholeFrame((column) => (column % 2 === 0 ? [0xDB, 0x0F] : [0x20, 0x00])));
  });
  const { page } = browser;
  try {
    const box = await rect(page, '#picture');
    const panel = await rect(page, '#panel');
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `4:3: ${JSON.stringify(box)}`);
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= 1366 && box.bottom <= 768, 'inside the window');
    assert.ok(box.height >= 760 || box.width >= 1366 - panel.width - 1, 'as large as the panel leaves room for');
    assert.ok(!overlaps(box, panel), 'the panel is beside the picture, not over it');
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(0, 0, 0)');

    // The light of each stripe, summed across it, is its width on the
    // screen. Drawn pixel for pixel at a scale of 1.42 some stripes would
    // be 12 pixels wide and some 14.
    await page.waitForTimeout(200);
    const line = await screenLine(page, Math.round(box.top + box.height * 12.5 / 25));
    const scale = box.width / 720;
    const widths = [];
    for (let column = 0; column < 80; column += 2) {
      const from = Math.floor(box.left + (column * 9 - 4.5) * scale), to = Math.ceil(box.left + (column * 9 + 13.5) * scale);
      let light = 0;
      for (let x = Math.max(0, from); x < Math.min(line.length, to); ++x) light += line[x];
      widths.push(light / 9);
    }
    for (const [stripe, width] of widths.entries()) {
      assert.ok(Math.abs(width - scale) < 0.03, `stripe ${stripe}: a VGA pixel ${width.toFixed(3)} wide, not ${scale.toFixed(3)}: ${widths.map((w) => w.toFixed(3))}`);
    }
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('zoom is allowed and the picture follows the device pixel ratio by whole factors', async () => {
  const server = await harness.startServer();
  try {
    const sizes = [];
    for (const deviceScaleFactor of [1, 2, 3]) {
      const browser = await openFakeSession(server, { viewport: { width: 1366, height: 768 }, deviceScaleFactor },
        (socket) => socket.send(wholeFrame(() => [0x41, 0x07])));
      try {
        const viewport = await browser.page.evaluate(() => document.querySelector('meta[name=viewport]').content);
        assert.doesNotMatch(viewport, /user-scalable\s*=\s*no|maximum-scale/);
        sizes.push(await browser.page.evaluate(() => [document.getElementById('picture').width, document.getElementById('picture').height]));
      } finally {
        await browser.close();
      }
    }
    // 1024 x 768 CSS pixels: 1, 2 and 4 whole VGA pictures across.
    assert.deepEqual(sizes, [[720, 400], [1440, 800], [2880, 1600]]);
  } finally {
    await server.stop();
  }
});

test('the text layer holds the screen, a menu move is announced, and the text can be copied', async () => {
  const server = await harness.startServer();
  const browser = await openRealSession(server);
  const { page } = browser;
  try {
    const rows = () => page.evaluate(() => [...document.querySelectorAll('#text > div')].map((row) => row.textContent));
    const screen = await rows();
    assert.equal(screen.length, 25);
    assert.match(screen[0], /^ {2}kolvar productions ∙ kvr-app/);
    assert.deepEqual(screen.slice(16, 20).map((row) => row.replace(/[▒░]/g, '').trim()),
      ['artist application', 'board application', 'information', 'quit']);
    assert.match(screen[14], /^ █▀+█$/, 'the picture\'s blocks read as code page 437 has them');

    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => document.getElementById('live').textContent === 'board application');
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => document.getElementById('live').textContent === 'artist application');

    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.locator('#copy').click();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), screen.join('\n'));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard', 'the keys still go to the program');
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('after the end the keyboard reaches the download and Start again, and only a running session asks before leaving', async () => {
  const server = await harness.startServer();
  let sessions = 0, current = null;
  const browser = await openFakeSession(server, {}, (socket) => {
    ++sessions;
    current = socket;
    socket.send(wholeFrame(() => [0x20, 0x07]));
  });
  const { page } = browser;
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.type());
    dialog.dismiss();
  });
  try {
    await page.keyboard.press('ArrowDown');  // leaving asks only after the page was used
    await page.close({ runBeforeUnload: true });
    await page.waitForTimeout(300);
    assert.deepEqual(dialogs, ['beforeunload'], 'a running session asks');
    assert.equal(page.isClosed(), false);

    const name = Buffer.from('zn-kvr.app');
    current.send(Buffer.concat([Buffer.from([MSG_FILE, name.length]), name, Buffer.from('Handle: Zed\r\n')]));
    current.send(Buffer.from([MSG_END, 0]));
    await page.locator('#again').waitFor({ state: 'visible' });
    await page.waitForFunction(() => /session has ended.*Download zn-kvr\.app/.test(document.getElementById('live').textContent));
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'keyboard', 'the page let go of the keyboard');

    // Enter on nothing in particular starts nothing; Tab goes to the
    // download, then to Start again, and Enter there starts again.
    await page.keyboard.press('Enter');
    await page.waitForTimeout(300);
    assert.equal(sessions, 1);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'download');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again', 'the focus stays where Tab put it');

    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('notice').hidden);
    assert.equal(sessions, 2);
    current.send(Buffer.from([MSG_END, 0]));
    await page.locator('#again').waitFor({ state: 'visible' });
    await Promise.all([page.waitForEvent('close', { timeout: 5000 }), page.close({ runBeforeUnload: true })]);
    assert.deepEqual(dialogs, ['beforeunload']);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('on a phone the key bar sits below the picture, its Down and Enter open the board application, and a composed word shows beside it', async () => {
  const server = await harness.startServer();
  const browser = await openRealSession(server, { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const { page } = browser;
  try {
    const bar = await rect(page, '#keybar');
    const box = await rect(page, '#picture');
    assert.ok(bar.width > 0 && bar.height > 0 && await page.locator('#keybar').isVisible(), 'the key bar shows');
    assert.ok(!overlaps(bar, box) && bar.top >= box.bottom, `below the picture: ${JSON.stringify({ bar, box })}`);
    assert.ok(box.width >= 386 && Math.abs(box.width / box.height - 4 / 3) < 0.01, `the picture takes the width: ${JSON.stringify(box)}`);
    for (const label of ['Up', 'Down', 'Left', 'Right', 'PgUp', 'PgDn', 'Enter', 'Esc', 'Backspace']) {
      assert.equal(await page.getByRole('button', { name: label, exact: true }).count(), 1, label);
    }

    await page.getByRole('button', { name: 'Down', exact: true }).tap();
    await page.getByRole('button', { name: 'Enter', exact: true }).tap();
    await harness.waitForQuiet(page);
    const text = await page.evaluate(() => document.getElementById('text').textContent);
    assert.match(text, /Page 1\/4 +SysOp General Info/, 'the board application\'s first page');

    // A word being composed on the phone's keyboard shows beside the
    // picture, naming the field it goes into, until it is committed, and
    // then it is typed.
    await page.focus('#keyboard');
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'Zé', selectionStart: 2, selectionEnd: 2 });
    await page.locator('#compose').waitFor({ state: 'visible' });
    assert.equal(await page.locator('#compose').textContent(), 'Typing into Your handle: Zé');
    assert.ok(!overlaps(await rect(page, '#compose'), box), 'the word being composed is not over the picture');
    await cdp.send('Input.insertText', { text: 'Zé' });
    await page.locator('#compose').waitFor({ state: 'hidden' });
    await page.waitForFunction(() => /Your handle: \[Zé\./.test(document.getElementById('text').textContent));
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
    await server.stop();
  }
});
