// The review board's script: each sample made to be seen as ANSI art or
// text is fetched as its grid of cells, played by the program, and drawn in
// the VGA's glyphs by the shared art module. Nothing here reads a sample's
// name or its bytes as anything but pixels.
import { drawAnsiArt } from './ansi.js';

async function drawSample(element) {
  try {
    const response = await fetch(element.dataset.src, { credentials: 'same-origin', cache: 'no-store' });
    if (!response.ok) throw new Error(String(response.status));
    await drawAnsiArt(element, await response.arrayBuffer());
    element.classList.add('drawn');
  } catch {
    element.classList.add('failed');
    element.textContent = 'This sample could not be drawn; download it instead.';
  }
}

for (const element of document.querySelectorAll('div.art[data-src]')) drawSample(element);
