// A minimal page until the drawn page arrives: it shows the screen's
// characters as text, which is enough to try the server by hand.
#include "web/page_assets.h"

namespace {

constexpr std::string_view kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>KOLVAR PRODUCTIONS</title></head>
<body style="background:#000;color:#aaa"><pre id="screen"></pre>
<script src="/kvr.js"></script></body></html>
)";

constexpr std::string_view kScript = R"(const cells = new Uint8Array(4000);
const ws = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/session');
ws.binaryType = 'arraybuffer';
ws.onmessage = (event) => {
  const m = new Uint8Array(event.data);
  if (m[0] !== 1) return;
  let at = 2;
  if (m[1] & 1) at += 48;
  if (m[1] & 2) at += 3;
  while (at < m.length) {
    const first = m[at] | (m[at + 1] << 8), count = m[at + 2];
    cells.set(m.subarray(at + 3, at + 3 + 2 * count), 2 * first);
    at += 3 + 2 * count;
  }
  let text = '';
  for (let i = 0; i < 2000; ++i) text += String.fromCharCode(cells[2 * i] || 32) + (i % 80 === 79 ? '\n' : '');
  document.getElementById('screen').textContent = text;
};
)";

constexpr PageAsset kAssets[] = {
    {"/", "text/html; charset=utf-8", kPage},
    {"/kvr.js", "text/javascript; charset=utf-8", kScript},
};

}  // namespace

std::span<const PageAsset> PageAssets() { return kAssets; }
