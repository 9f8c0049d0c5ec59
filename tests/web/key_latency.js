// Measures the browser front (make bench, not a test):
// - the page, its script and the glyph table as the server sends them;
// - the time from a key in Chromium to the canvas pixels it changes, on
//   loopback: menu moves, each timed in the page from the keydown event to
//   the FRAME that answers it being drawn.
'use strict';

const harness = require('./harness');
harness.requireSetUp();
const http = require('node:http');
const zlib = require('node:zlib');

const MOVES = 60;

// The body of a GET as it came over the connection, compressed or not.
function getRaw(url) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: { 'accept-encoding': 'gzip, deflate' } }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, encoding: response.headers['content-encoding'],
        body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

async function assetSizes(server) {
  const sizes = [];
  for (const path of ['/', '/kvr.js', '/vga8x16.bin']) {
    const raw = await getRaw(server.url.replace(/\/$/, path));
    const body = raw.encoding === 'gzip' ? zlib.gunzipSync(raw.body)
      : raw.encoding === 'deflate' ? zlib.inflateSync(raw.body) : raw.body;
    sizes.push({ path, sent: raw.body.length, bytes: body.length, gzip: zlib.gzipSync(body, { level: 9 }).length });
  }
  return sizes;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

(async () => {
  const server = await harness.startServer();
  const browser = await harness.launchBrowser();
  try {
    const sizes = await assetSizes(server);
    let total = 0, totalGzip = 0;
    for (const size of sizes) {
      console.log(`page asset ${size.path.padEnd(13)} ${String(size.sent).padStart(6)} bytes as sent` +
        ` (${size.bytes} bytes, ${size.gzip} gzip-compressed)`);
      total += size.sent;
      totalGzip += size.gzip;
    }
    console.log(`page, script and glyph table as sent: ${total} bytes (${(total / 1024).toFixed(1)} KB of 40 KB);` +
      ` ${totalGzip} bytes were they gzip-compressed`);

    const { page } = browser;
    await harness.recordFrames(page);
    await page.addInitScript(() => {
      window.kvrKeyTimes = [];
      window.addEventListener('keydown', () => window.kvrKeyTimes.push(performance.now()), true);
    });
    await page.goto(server.url);
    await harness.waitForQuiet(page);
    const latencies = [];
    for (let move = 0; move < MOVES; ++move) {
      const before = await page.evaluate(() => window.kvrFrames.length);
      await page.keyboard.press(move % 6 < 3 ? 'ArrowDown' : 'ArrowUp');
      await page.waitForFunction((count) => window.kvrFrames.length > count, before, { timeout: 5000 });
      latencies.push(await page.evaluate((count) =>
        window.kvrFrames[count].at - window.kvrKeyTimes[window.kvrKeyTimes.length - 1], before));
      await harness.sleep(50);
    }
    const sorted = [...latencies].sort((a, b) => a - b);
    console.log(`key to changed pixels in Chromium on loopback, ${MOVES} menu moves: median ` +
      `${median(latencies).toFixed(1)} ms (of 20 ms), fastest ${sorted[0].toFixed(1)} ms, ` +
      `90th percentile ${sorted[Math.floor(sorted.length * 0.9)].toFixed(1)} ms, slowest ${sorted[sorted.length - 1].toFixed(1)} ms`);
  } finally {
    await browser.close();
    await server.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
