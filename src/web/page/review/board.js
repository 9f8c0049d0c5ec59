// The review board's script: each sample made to be seen as ANSI art or
// text is fetched as bytes and drawn on its canvas in the VGA's glyphs by
// the shared renderer (ansi.js). Nothing here reads a sample's name.
'use strict';

function drawSample(canvas) {
  const source = canvas.dataset.src;
  fetch(source, { credentials: 'same-origin', cache: 'no-store' })
    .then((response) => {
      if (!response.ok) throw new Error(String(response.status));
      return response.arrayBuffer();
    })
    .then((bytes) => {
      drawAnsiArt(canvas, bytes);
      canvas.classList.add('drawn');
    })
    .catch(() => {
      canvas.classList.add('failed');
      canvas.setAttribute('aria-label', 'This sample could not be drawn; download it instead.');
    });
}

document.addEventListener('DOMContentLoaded', () => {
  for (const canvas of document.querySelectorAll('canvas.art[data-src]')) drawSample(canvas);
});
