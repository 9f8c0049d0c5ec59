// The page and the pixel renderer agree on every glyph, every attribute and
// the cursor, in every blink phase: the page gets crafted FRAMEs in place
// of a session (the page and its files still come from the program), and
// each picture the canvas shows must be the pixel renderer's picture of the
// same frame in one of the four blink phases, with every phase seen.
'use strict';

const harness = require('./harness');
harness.requireSetUp();

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const CELLS = 2000;

// A frame: every character with attributes that run through all 256 values
// (blinking ones among them), 16 colours no two alike, a visible cursor.
function craftedFrame() {
  const cells = Buffer.alloc(2 * CELLS);
  for (let i = 0; i < CELLS; ++i) {
    cells[2 * i] = i % 256;
    cells[2 * i + 1] = (i * 37 + (i >> 8)) & 0xFF;
  }
  const colours = Buffer.alloc(48);
  for (let c = 0; c < 16; ++c) colours.set([(c * 16 + 5) & 0xFF, 250 - c * 11, (c * 97) & 0xFF], 3 * c);
  return { cells, colours, cursor: [12, 40, 1] };
}

// The wire's FRAME: flags, then the colours, the cursor and runs of cells.
function frameMessage(frame, { colours = true, cursor = true, runs = [[0, CELLS]] } = {}) {
  const parts = [Buffer.from([1, (colours ? 1 : 0) | (cursor ? 2 : 0)])];
  if (colours) parts.push(frame.colours);
  if (cursor) parts.push(Buffer.from(frame.cursor));
  for (const [first, count] of runs) {
    for (let at = first; at < first + count; at += 255) {
      const n = Math.min(255, first + count - at);
      parts.push(Buffer.from([at & 0xFF, at >> 8, n]), frame.cells.subarray(2 * at, 2 * (at + n)));
    }
  }
  return Buffer.concat(parts);
}

// The pixel renderer's four pictures of the frame, by phase name.
function rasterPhases(frame) {
  const directory = harness.scratchDirectory('kvr-frame-');
  try {
    const file = path.join(directory, 'frame.bin');
    fs.writeFileSync(file, Buffer.concat([frame.cells, frame.colours, Buffer.from(frame.cursor)]));
    execFileSync(path.resolve(process.env.KVR_SCREENSHOTS), ['--frame', file, directory], { stdio: 'ignore' });
    const phases = {};
    for (const name of ['00', '01', '10', '11']) phases[name] = fs.readFileSync(path.join(directory, `${name}.rgb`));
    return phases;
  } finally {
    fs.rmSync(directory, { recursive: true, force: true });
  }
}

// Reads the canvas until both blink phases and both cursor phases have
// shown; every picture must be one of the four.
async function expectEveryPhase(page, phases, what) {
  const names = Object.keys(phases);
  for (const a of names) {
    for (const b of names) {
      if (a < b) assert.ok(harness.compareImages(phases[a], phases[b]).differing > 0, `${what}: phases ${a} and ${b} differ`);
    }
  }
  const seen = new Set();
  for (let look = 0; look < 60 && seen.size < 4; ++look) {
    const canvas = await harness.readCanvas(page);
    const match = Object.keys(phases).find((name) => harness.compareImages(canvas, phases[name]).differing === 0);
    if (!match) {
      const nearest = Object.keys(phases).map((name) => [name, harness.compareImages(canvas, phases[name])])
        .sort((a, b) => a[1].differing - b[1].differing)[0];
      assert.fail(`${what}: the canvas is none of the four blink phases; nearest ${nearest[0]}: ` +
        `${nearest[1].differing} pixels differ, the first ${JSON.stringify(nearest[1].first)}`);
    }
    seen.add(match);
    // At random times, so that no rhythm of the reads keeps missing a phase.
    await harness.sleep(Math.random() * 120);
  }
  assert.deepEqual([...seen].sort(), ['00', '01', '10', '11'], `${what}: the blink phases seen`);
}

test('every glyph, attribute, blink phase and the cursor as the pixel renderer draws them', async () => {
  const server = await harness.startServer();
  const browser = await harness.launchBrowser();
  const { page } = browser;
  try {
    const frame = craftedFrame();
    let session = null;
    await page.routeWebSocket(/\/session$/, (socket) => {
      session = socket;
      socket.send(frameMessage(frame));
    });
    await harness.recordFrames(page);
    await page.goto(server.url);
    await page.waitForFunction(() => window.kvrFrames.length === 1);
    await expectEveryPhase(page, rasterPhases(frame), 'the first frame');

    // A later FRAME: new colours alone redraw everything; a run of cells
    // and a cursor move change what they touch.
    frame.colours = Buffer.from(frame.colours.map((value) => 255 - value));
    for (let i = 1990; i < 2000; ++i) {
      frame.cells[2 * i] = 0xDB;
      frame.cells[2 * i + 1] = 0x9C;
    }
    frame.cursor = [25, 60, 1];  // on a steady character, yellow on black
    session.send(frameMessage(frame, { runs: [[1990, 10]] }));
    await page.waitForFunction(() => window.kvrFrames.length === 2);
    await expectEveryPhase(page, rasterPhases(frame), 'the second frame');
  } finally {
    await browser.close();
    await server.stop();
  }
});
