// Draws an applicant's sample, played into a grid of text cells by the
// program (src/web/ansi_art.h, which describes the grid's bytes), as the VGA
// draws text: 9 x 16 pixels a cell, the glyphs of the page's own 8x16 table,
// the ninth column repeating the eighth for characters C0h-DFh, the colours
// the grid carries, and blinking characters blinking at the VGA's rate
// unless the grid is in iCE colours. By the same rules as the pixel renderer
// (src/web/vga_raster.*), so the two agree pixel for pixel.
//
//   import { drawAnsiArt } from './ansi.js';
//   const art = await drawAnsiArt(element, arrayBuffer);
//
// The element is emptied and given one canvas for every BAND_ROWS rows of
// the grid, stacked, at one canvas pixel a CSS pixel; it scrolls as the page
// lets it. The first bands are drawn before the promise resolves, the rest
// as they come near the view, so a long sample costs only what is looked at.
// Resolves to { width, rows, iceColours, canvases, drawAll() }, drawAll()
// drawing every band not drawn yet; rejects when the bytes are no grid or
// the glyph table cannot be loaded. The sample's bytes are only ever pixels.
// The @...@ markers are the program's own values, written in by the build.

const CELL_W = @CELL_WIDTH@, CELL_H = @CELL_HEIGHT@;
const HEADER_BYTES = @ART_HEADER_BYTES@, ICE_COLOURS_FLAG = @ART_ICE_COLOURS_FLAG@;
const MAX_WIDTH = @ART_MAX_WIDTH@, MAX_ROWS = @ART_MAX_ROWS@;
const REFRESH_HZ = @REFRESH_HZ@, BLINK_REFRESHES = 16;
// 128 rows make a canvas 2,048 pixels high, well inside every browser's limit.
const BAND_ROWS = 128;
// Bands drawn before drawAnsiArt resolves: the sample's first screens.
const FIRST_BANDS = 2;
// The glyph table the page itself uses, one directory up from this script.
const GLYPHS_URL = new URL('../vga8x16.bin', import.meta.url);

let glyphsLoading = null;
// The watcher of each element's bands, let go when the element is drawn again.
const watchers = new WeakMap();

function loadGlyphs() {
  if (!glyphsLoading) {
    glyphsLoading = fetch(GLYPHS_URL)
      .then((response) => {
        if (!response.ok) throw new Error(`the glyph table: ${response.status}`);
        return response.arrayBuffer();
      })
      .then((buffer) => {
        const glyphs = new Uint8Array(buffer);
        if (glyphs.length !== 256 * CELL_H) throw new Error('the glyph table has the wrong size');
        return glyphs;
      });
    glyphsLoading.catch(() => { glyphsLoading = null; });  // a later call tries again
  }
  return glyphsLoading;
}

// One pixel's 32 bits in the canvas's own byte order.
function pixelOf(red, green, blue) {
  const bytes = new Uint8Array([red, green, blue, 255]);
  return new Uint32Array(bytes.buffer)[0];
}

function readGrid(arrayBuffer) {
  const bytes = new Uint8Array(arrayBuffer);
  if (bytes.length < HEADER_BYTES) throw new Error('not an art grid');
  const width = bytes[0] | (bytes[1] << 8), rows = bytes[2] | (bytes[3] << 8);
  if (width < 1 || width > MAX_WIDTH || rows > MAX_ROWS || bytes.length !== HEADER_BYTES + width * rows * 2) {
    throw new Error('not an art grid');
  }
  const iceColours = (bytes[4] & ICE_COLOURS_FLAG) !== 0;
  const colours = new Uint32Array(16);
  for (let c = 0; c < 16; ++c) colours[c] = pixelOf(bytes[5 + 3 * c], bytes[6 + 3 * c], bytes[7 + 3 * c]);
  return { width, rows, iceColours, colours, cells: bytes.subarray(HEADER_BYTES) };
}

// Blinking characters change every 16 of the VGA's refreshes, as on the
// page's screen.
function charactersOnAt(now) {
  return Math.floor(Math.floor(now * REFRESH_HZ / 1000) / BLINK_REFRESHES) % 2 === 0;
}

// The grid's cell at `at` into pixels `stride` wide from pixel p. Without
// iCE colours bit 7 is blink: the background from bits 4-6, the character
// shown only while blinking characters are on.
function paintCell(grid, glyphs, at, pixels, stride, p, charactersOn) {
  const character = grid.cells[at], attribute = grid.cells[at + 1];
  const foreground = grid.colours[attribute & 15];
  const background = grid.colours[(attribute >> 4) & (grid.iceColours ? 15 : 7)];
  const hidden = !grid.iceColours && (attribute & 0x80) !== 0 && !charactersOn;
  const repeat = character >= 0xC0 && character <= 0xDF;
  const glyph = character * CELL_H;
  for (let line = 0; line < CELL_H; ++line, p += stride) {
    // Bits 8..0, left to right: the glyph's eight columns and the ninth.
    let bits = hidden ? 0 : glyphs[glyph + line] << 1;
    if (repeat) bits |= (bits >> 1) & 1;
    for (let x = 0; x < CELL_W; ++x) pixels[p + x] = (bits >> (8 - x)) & 1 ? foreground : background;
  }
}

// Rows top.. of the grid into the band's canvas, noting its blinking cells.
function drawBand(grid, glyphs, band, charactersOn) {
  const { canvas, top } = band;
  const pixelWidth = canvas.width, rows = canvas.height / CELL_H, width = grid.width;
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(pixelWidth, canvas.height);
  const pixels = new Uint32Array(image.data.buffer);
  for (let row = 0; row < rows; ++row) {
    for (let column = 0, at = 2 * (top + row) * width; column < width; ++column, at += 2) {
      paintCell(grid, glyphs, at, pixels, pixelWidth, row * CELL_H * pixelWidth + column * CELL_W, charactersOn);
      if (!grid.iceColours && grid.cells[at + 1] & 0x80) band.blinking.push(row * width + column);
    }
  }
  context.putImageData(image, 0, 0);
  band.drawn = true;
}

// The band's blinking cells again, one 9 x 16 picture each.
function drawBlinking(grid, glyphs, band, charactersOn) {
  if (band.blinking.length === 0) return;
  const context = band.canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(CELL_W, CELL_H);
  const pixels = new Uint32Array(image.data.buffer);
  for (const index of band.blinking) {
    const row = (index / grid.width) | 0, column = index % grid.width;
    paintCell(grid, glyphs, 2 * (band.top * grid.width + index), pixels, CELL_W, 0, charactersOn);
    context.putImageData(image, column * CELL_W, row * CELL_H);
  }
}

export async function drawAnsiArt(element, arrayBuffer) {
  const grid = readGrid(arrayBuffer);
  const glyphs = await loadGlyphs();
  const bands = [];
  const canvases = [];
  for (let top = 0; top < grid.rows; top += BAND_ROWS) {
    const canvas = document.createElement('canvas');
    canvas.width = grid.width * CELL_W;
    canvas.height = Math.min(BAND_ROWS, grid.rows - top) * CELL_H;
    canvas.style.display = 'block';
    canvas.style.imageRendering = 'pixelated';
    bands.push({ canvas, top, drawn: false, blinking: [] });
    canvases.push(canvas);
  }
  if (watchers.has(element)) watchers.get(element).disconnect();
  element.replaceChildren(...canvases);
  let charactersOn = charactersOnAt(performance.now());
  const draw = (index) => {
    if (index >= 0 && index < bands.length && !bands[index].drawn) drawBand(grid, glyphs, bands[index], charactersOn);
  };
  // While the canvases are on the page, blinking characters blink.
  const blinks = !grid.iceColours && grid.cells.some((byte, at) => at % 2 === 1 && (byte & 0x80) !== 0);
  const blink = (now) => {
    if (!canvases[0].isConnected) return;
    const on = charactersOnAt(now);
    if (on !== charactersOn) {
      charactersOn = on;
      bands.forEach((band) => { if (band.drawn) drawBlinking(grid, glyphs, band, on); });
    }
    requestAnimationFrame(blink);
  };
  if (blinks) requestAnimationFrame(blink);
  for (let index = 0; index < FIRST_BANDS; ++index) draw(index);
  // A band coming into view is drawn with its neighbours, so that scrolling
  // on finds the next one ready.
  const observer = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      const index = canvases.indexOf(entry.target);
      for (const near of [index, index + 1, index - 1]) {
        draw(near);
        if (near >= 0 && near < bands.length) observer.unobserve(canvases[near]);
      }
    }
  });
  bands.forEach((band) => { if (!band.drawn) observer.observe(band.canvas); });
  watchers.set(element, observer);
  return {
    width: grid.width,
    rows: grid.rows,
    iceColours: grid.iceColours,
    canvases,
    drawAll() {
      bands.forEach((band, index) => draw(index));
      observer.disconnect();
    },
  };
}
