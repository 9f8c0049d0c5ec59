// The page in Debian's Chromium against the real program: what the canvas
// shows, pixel for pixel, beside the pixel renderer's picture of the same
// screen; a fade as palette steps; keys, a paste, the end of a session and
// starting again.
'use strict';

const harness = require('./harness');
harness.requireSetUp();

const test = require('node:test');
const assert = require('node:assert/strict');

// The 16 text colours of the VGA's power-on palette.
const DEFAULT_COLOURS = [
  0, 0, 0, 0, 0, 170, 0, 170, 0, 0, 170, 170, 170, 0, 0, 170, 0, 170, 170, 85, 0, 170, 170, 170,
  85, 85, 85, 85, 85, 255, 85, 255, 85, 85, 255, 255, 255, 85, 85, 255, 85, 255, 255, 255, 85, 255, 255, 255,
];

async function openPage(server, viewport) {
  const browser = await harness.launchBrowser();
  const errors = [];
  browser.page.on('pageerror', (error) => errors.push(error.message));
  browser.errors = errors;
  if (viewport) await browser.page.setViewportSize(viewport);
  await harness.recordFrames(browser.page);
  await browser.page.goto(server.url);
  return browser;
}

function assertCanvasIs(canvas, screen, message) {
  const { differing, first } = harness.compareImages(canvas, harness.rasterImage(screen));
  assert.equal(differing, 0, `${message}: ${differing} pixels differ, the first ${JSON.stringify(first)}`);
}

// The last fade in among the colours the FRAMEs carried: from the darkest
// palette on. Frames may be dropped on the way, black among them, but the
// steps that come must climb, and the last is exact.
function lastFadeIn(palettes) {
  const sums = palettes.map((palette) => palette.reduce((sum, value) => sum + value, 0));
  return palettes.slice(sums.lastIndexOf(Math.min(...sums)));
}

async function palettesSoFar(page) {
  return page.evaluate(() => window.kvrFrames.filter((f) => f.colours).map((f) => f.colours));
}

test('the main screen comes in as a fade of palette steps and ends exactly as the pixel renderer draws it', async () => {
  const server = await harness.startServer();
  const browser = await openPage(server, { width: 1000, height: 600 });
  try {
    await harness.waitForQuiet(browser.page);
    assertCanvasIs(await harness.readCanvas(browser.page), 'main-menu', 'the main menu');

    const fade = lastFadeIn(await palettesSoFar(browser.page));
    const sum = (palette) => palette.reduce((total, value) => total + value, 0);
    assert.ok(sum(fade[0]) * 10 <= sum(DEFAULT_COLOURS), `the fade starts near black: ${fade[0]}`);
    assert.ok(fade.length >= 8, `the fade came in ${fade.length} palette steps`);
    for (let step = 1; step < fade.length; ++step) {
      fade[step].forEach((value, at) => assert.ok(value >= fade[step - 1][at], `step ${step} climbs`));
    }
    assert.deepEqual(fade[fade.length - 1], DEFAULT_COLOURS, 'the fade ends on the exact colours');

    // 4:3 as large as the panel beside it leaves room for, scaled
    // smoothly from a whole multiple of the picture, black around.
    const box = await browser.page.evaluate(() => {
      const canvas = document.getElementById('picture');
      const rect = canvas.getBoundingClientRect();
      return { width: rect.width, height: rect.height, rendering: getComputedStyle(canvas).imageRendering,
        background: getComputedStyle(document.body).backgroundColor };
    });
    assert.deepEqual(box, { width: 800, height: 600, rendering: 'auto', background: 'rgb(0, 0, 0)' });
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('keys and a paste typed in the browser reach the program as its key table has them', async () => {
  const server = await harness.startServer();
  const browser = await openPage(server);
  const { page } = browser;
  try {
    await harness.waitForQuiet(page);
    // The page keeps the keyboard, and a tap on the screen gives it back.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard');
    await page.evaluate(() => document.activeElement.blur());
    await page.mouse.click(300, 200);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await harness.waitForQuiet(page);
    assertCanvasIs(await harness.readCanvas(page), 'information', 'the information screen');

    await page.keyboard.press('Enter');
    await harness.waitForQuiet(page);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await harness.waitForQuiet(page);
    // A paste is typed: its line break becomes one blank, and it presses no Enter.
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'Zed\r\nNasi');
      document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    });
    await page.keyboard.press('Enter');
    // One key from the keyboard, one as a phone's on-screen keyboard types:
    // text into the hidden field, with no key event.
    await page.keyboard.type('Z');
    await page.keyboard.insertText('N');
    await harness.waitForQuiet(page);
    // The cursor blinks: compare with it shown, then see it go.
    const cursorOn = await page.evaluate(() => new Promise((resolve) => {
      const canvas = document.getElementById('screen');
      const context = canvas.getContext('2d');
      const seen = new Set();
      const started = performance.now();
      const look = () => {
        // Row 11, column 22: the cursor on the "]" of the full abbreviation field.
        const line = context.getImageData(21 * 9, 10 * 16 + 13, 1, 1).data;
        seen.add(line[0] + line[1] + line[2] > 0 ? 'on' : 'off');
        if (seen.size === 2 || performance.now() - started > 1000) resolve([...seen]);
        else requestAnimationFrame(look);
      };
      look();
    }));
    assert.deepEqual(cursorOn.sort(), ['off', 'on'], 'the cursor blinks');
    const canvas = await page.evaluate(() => new Promise((resolve) => {
      const context = document.getElementById('screen').getContext('2d');
      const look = () => {
        const pixel = context.getImageData(21 * 9, 10 * 16 + 13, 1, 1).data;
        if (pixel[0] + pixel[1] + pixel[2] > 0) resolve();
        else requestAnimationFrame(look);
      };
      look();
    })).then(() => harness.readCanvas(page));
    assertCanvasIs(canvas, 'form', 'the form page after the paste and the keys');
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('typed letters are folded as a terminal folds them, and one with no form rings a short bell', async () => {
  const server = await harness.startServer();
  const browser = await openPage(server);
  const { page } = browser;
  try {
    await harness.waitForQuiet(page);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await harness.waitForQuiet(page);
    await page.evaluate(() => {
      window.kvrBells = [];
      window.addEventListener('kvr-bell', () =>
        window.kvrBells.push(document.getElementById('frame').classList.contains('bell')));
    });
    await page.keyboard.insertText('Łó€');
    await page.keyboard.type('ş');
    await page.waitForFunction(() => [...document.getElementById('text').children]
      .some((row) => row.textContent.includes('Lós')), null, { timeout: 5000 });
    assert.deepEqual(await page.evaluate(() => window.kvrBells), [true], 'one bell, shown on the picture');
    await page.waitForFunction(() => !document.getElementById('frame').classList.contains('bell'), null,
      { timeout: 1000 });
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('Esc fades to the sign-off, the page says the session has ended, and starting again opens a new one', async () => {
  const server = await harness.startServer();
  const browser = await openPage(server);
  const { page } = browser;
  try {
    await harness.waitForQuiet(page);
    await page.keyboard.press('Escape');
    await page.locator('#again').waitFor({ state: 'visible', timeout: 20000 });
    assertCanvasIs(await harness.readCanvas(page), 'sign-off', 'the sign-off');
    const palettes = await palettesSoFar(page);
    assert.deepEqual(palettes[palettes.length - 1], DEFAULT_COLOURS, 'the sign-off fades in exactly');
    assert.match(await page.locator('#notice-text').textContent(), /session has ended/);

    await page.evaluate(() => { window.kvrFrames.length = 0; });
    await page.locator('#again').click();
    await harness.waitForQuiet(page);
    assertCanvasIs(await harness.readCanvas(page), 'main-menu', 'the main menu of the new session');
    assert.equal(await page.locator('#notice').isVisible(), false);
  } finally {
    await browser.close();
    await server.stop();
  }
});
