// The art module the program serves draws a sample's grid as the pixel
// renderer draws it: a small ANSI file made here (a SAUCE record giving 40
// columns and iCE colours, cursor moves, every colour, line and block
// characters, a wrap) compared pixel for pixel, and again without iCE
// colours, blinking; and a sample of 1,000 lines, drawn band by band as it
// comes into view, then whole, timed.
'use strict';

const harness = require('./harness');
harness.requireSetUp();

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const CSI = '\x1B[';

// A SAUCE record for ANSi character data, after the EOF byte and a comment.
function sauce({ width, iceColours }) {
  const field = (text, size) => Buffer.from(text.padEnd(size, ' '), 'latin1');
  const record = Buffer.concat([
    Buffer.from('SAUCE00', 'latin1'), field('Test card', 35), field('zed', 20), field('KOLVAR', 20),
    field('19961031', 8), Buffer.alloc(4),
    Buffer.from([1, 1, width & 0xFF, width >> 8, 25, 0, 0, 0, 0, 0, 1, iceColours ? 1 : 0]), Buffer.alloc(22),
  ]);
  return Buffer.concat([Buffer.from('\x1ACOMNT', 'latin1'), field('made for the test', 64), record]);
}

// 40 columns, iCE colours: every foreground on every background (bright
// ones through the blink bit), double and single lines whose ninth column
// joins, shades, cursor moves and a save and restore, an erased line end in
// a colour, and text that wraps at the 40th column.
function smallSample({ iceColours = true } = {}) {
  let text = `${CSI}0m${CSI}2J${CSI}1;1H`;
  for (let background = 0; background < 16; ++background) {
    for (let foreground = 0; foreground < 16; foreground += 2) {
      const sgr = [0, foreground >= 8 ? 1 : 22, 30 + (foreground % 8), 40 + (background % 8)];
      if (background >= 8) sgr.push(5);
      text += `${CSI}${sgr.join(';')}m\xB1${String.fromCharCode(0x41 + foreground)}`;
      text += `${CSI}${foreground + 1 >= 8 ? 1 : 22};${30 + ((foreground + 1) % 8)}m\xB0\xDB`;
    }
    text += `${CSI}0m\xC3\xC4\xC4\xC4\xC4\xC4\xB4\r\n`;
  }
  text += `${CSI}1;33;44m\xC9${'\xCD'.repeat(20)}\xBB${CSI}0m\r\n`;
  text += `${CSI}s${CSI}3A${CSI}12C${CSI}91;104m moved ${CSI}u${CSI}7;35mreverse${CSI}27m`;
  text += `${CSI}20;30H${CSI}46m\xDC\xDF${CSI}K${CSI}0m\r\n\r\n`;
  text += `${CSI}1;37mThis line is longer than forty columns, so it wraps.${CSI}0m\ttab\x08!`;
  return Buffer.concat([Buffer.from(text, 'latin1'), sauce({ width: 40, iceColours })]);
}

// 1,000 lines of 80 columns, every line coloured differently.
function longSample() {
  const lines = [];
  for (let line = 0; line < 1000; ++line) {
    let text = '';
    for (let run = 0; run < 10; ++run) {
      const colour = (line * 7 + run * 3) % 16;
      text += `${CSI}${colour >= 8 ? 1 : 0};${30 + (colour % 8)};${40 + ((line + run) % 8)}m`;
      text += String.fromCharCode(0xB0 + ((line + run) % 48)).repeat(4) + `${line}`.padStart(4, '.');
    }
    lines.push(text);
  }
  return Buffer.from(lines.join(''), 'latin1');
}

// The program's grid of the sample and the pixel renderer's picture of it.
function programSide(sample) {
  const directory = harness.scratchDirectory('kvr-art-');
  try {
    const file = path.join(directory, 'sample.ans');
    fs.writeFileSync(file, sample);
    execFileSync(path.resolve(process.env.KVR_ANSI_RASTER), [file, directory], { stdio: 'ignore' });
    return {
      grid: fs.readFileSync(path.join(directory, 'grid.bin')),
      image: fs.readFileSync(path.join(directory, 'image.rgb')),
      blinkOff: fs.readFileSync(path.join(directory, 'blink-off.rgb')),
    };
  } finally {
    fs.rmSync(directory, { recursive: true, force: true });
  }
}

// On a page of the program: the module drawn into a fresh element. What
// comes back is the time drawAnsiArt took and, with drawAll, the time the
// rest took; `read` says how the canvases are read back.
async function drawInPage(page, grid, { drawAll, read }) {
  return page.evaluate(async ({ base64, drawAll, read }) => {
    const { drawAnsiArt } = await import('/review/ansi.js');
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    document.body.style.display = 'block';
    const holder = document.createElement('div');
    document.body.replaceChildren(holder);
    const started = performance.now();
    const art = await drawAnsiArt(holder, bytes.buffer);
    const first = performance.now() - started;
    let rest = null;
    if (drawAll) {
      const allStarted = performance.now();
      art.drawAll();
      rest = performance.now() - allStarted;
    }
    window.kvrArt = art;
    const rgbOf = (canvas) => {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const rgb = new Uint8Array(data.length / 4 * 3);
      for (let from = 0, to = 0; from < data.length; from += 4, to += 3) {
        rgb[to] = data[from]; rgb[to + 1] = data[from + 1]; rgb[to + 2] = data[from + 2];
      }
      return rgb;
    };
    const result = { width: art.width, rows: art.rows, bands: art.canvases.length, first, rest };
    if (read === 'pixels') {
      let text = '';
      for (const canvas of art.canvases) {
        const rgb = rgbOf(canvas);
        for (let at = 0; at < rgb.length; at += 0x8000) text += String.fromCharCode(...rgb.subarray(at, at + 0x8000));
      }
      result.pixels = btoa(text);
    } else if (read === 'digest') {
      const parts = art.canvases.map(rgbOf);
      const all = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
      parts.reduce((at, part) => { all.set(part, at); return at + part.length; }, 0);
      result.digest = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', all)),
        (byte) => byte.toString(16).padStart(2, '0')).join('');
    }
    return result;
  }, { base64: grid.toString('base64'), drawAll, read });
}

// How many pixels differ, and where the first is, in a picture width wide.
function compare(actual, expected, width) {
  let differing = 0, first = null;
  for (let at = 0; at < expected.length; at += 3) {
    if (actual[at] !== expected[at] || actual[at + 1] !== expected[at + 1] || actual[at + 2] !== expected[at + 2]) {
      if (!first) first = { x: (at / 3) % width, y: Math.floor(at / 3 / width) };
      ++differing;
    }
  }
  return { differing, first };
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

test('the art module draws a sample as the pixel renderer does, any length', async () => {
  // The module is the review board's, served only to a reviewer logged in.
  const scratch = harness.scratchDirectory('kvr-art-reviewers-');
  const accounts = path.join(scratch, 'reviewers');
  harness.addReviewer(accounts, 'artist', 'a long enough password');
  const server = await harness.startServer({ args: ['--reviewers', accounts] });
  const browser = await harness.launchBrowser();
  const { page } = browser;
  try {
    await harness.logInToBoard(page, server.url, 'artist', 'a long enough password');
    await page.goto(`${server.url}busy.html`);

    const small = programSide(smallSample());
    const drawn = await drawInPage(page, small.grid, { drawAll: false, read: 'pixels' });
    assert.equal(drawn.width, 40, 'the width from the SAUCE record');
    assert.equal(drawn.rows, 23);
    const pixels = Buffer.from(drawn.pixels, 'base64');
    assert.equal(pixels.length, small.image.length, 'the canvas is the picture\'s size');
    const { differing, first } = compare(pixels, small.image, 40 * 9);
    assert.equal(differing, 0, `pixels differ, the first at ${JSON.stringify(first)}`);

    // The same sample without iCE colours: its blinking characters blink,
    // and every picture is the pixel renderer's in one of the two phases.
    const blinking = programSide(smallSample({ iceColours: false }));
    assert.ok(compare(blinking.image, blinking.blinkOff, 40 * 9).differing > 0, 'the two phases differ');
    await drawInPage(page, blinking.grid, { drawAll: false, read: 'none' });
    const phases = new Set();
    for (let look = 0; look < 60 && phases.size < 2; ++look) {
      const canvas = await page.evaluate(() => {
        const canvas = window.kvrArt.canvases[0];
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let at = 0; at < data.length; at += 4) text += String.fromCharCode(data[at], data[at + 1], data[at + 2]);
        return btoa(text);
      });
      const picture = Buffer.from(canvas, 'base64');
      const phase = ['image', 'blinkOff'].find((name) => compare(picture, blinking[name], 40 * 9).differing === 0);
      assert.ok(phase, `the canvas is neither blink phase: ${JSON.stringify(compare(picture, blinking.image, 40 * 9))}`);
      phases.add(phase);
      await harness.sleep(Math.random() * 120);
    }
    assert.equal(phases.size, 2, 'both blink phases seen');

    // The long sample: the first bands at once, the last when it is
    // scrolled to, then everything; each band as the pixel renderer draws it.
    const long = programSide(longSample());
    const bandBytes = 128 * 16 * 80 * 9 * 3;
    const before = await drawInPage(page, long.grid, { drawAll: false, read: 'none' });
    assert.equal(before.rows, 1000);
    assert.equal(before.bands, 8);
    const lastBand = sha256(long.image.subarray(7 * bandBytes));
    const lastDigest = () => page.evaluate(async () => {
      const canvas = window.kvrArt.canvases.at(-1);
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const rgb = data.filter((_, at) => at % 4 !== 3);
      return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', rgb)),
        (byte) => byte.toString(16).padStart(2, '0')).join('');
    });
    assert.notEqual(await lastDigest(), lastBand, 'the last band waits until it is seen');
    await page.evaluate(() => window.kvrArt.canvases.at(-1).scrollIntoView());
    let seen = false;
    for (let look = 0; look < 50 && !seen; ++look) {
      seen = (await lastDigest()) === lastBand;
      if (!seen) await harness.sleep(100);
    }
    assert.ok(seen, 'the last band is drawn once scrolled to');

    const whole = await drawInPage(page, long.grid, { drawAll: true, read: 'digest' });
    assert.equal(whole.digest, sha256(long.image), 'the 1,000 lines as the pixel renderer draws them');
    console.log(`1,000 lines of 80 columns: the first bands in ${whole.first.toFixed(1)} ms, ` +
      `the other ${whole.bands - 2} in ${whole.rest.toFixed(1)} ms`);
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
