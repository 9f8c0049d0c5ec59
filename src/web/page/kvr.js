// The browser side of kvr-app: draws the 80x25 text screen the program sends
// exactly as the VGA draws it, and sends the keys back in the form of the
// PC's key table. The wire is described in src/web/wire.h. The @...@
// markers are the program's own values, written in by the build.
'use strict';
(() => {
  const COLUMNS = @SCREEN_COLUMNS@, ROWS = @SCREEN_ROWS@, CELL_W = 9, CELL_H = 16, WIDTH = 720, HEIGHT = 400;
  // What code page 437 shows for bytes 0x7F-0xFF, from the program's table.
  const CP437_HIGH = @CP437@;
  // The screen's text as Unicode, by byte: the control bytes' glyphs, ASCII,
  // then the program's table; 0x00 and 0xFF read as plain blanks.
  const CP437_LOW = ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼';
  const TEXT_OF = Array.from({ length: 256 }, (_, byte) =>
    byte === 0 || byte === 0xFF ? ' ' : byte < 0x20 ? CP437_LOW[byte] : byte < 0x7F ? String.fromCharCode(byte)
      : CP437_HIGH[byte - 0x7F]);
  // How long the screen must rest before the reader is told what changed:
  // fades and the typewriter send many small frames.
  const ANNOUNCE_AFTER_MS = 600;
  // So many changed rows make a new screen.
  const NEW_SCREEN_ROWS = 10;
  const SAY_AGAIN_AFTER_MS = 3000;
  // The VGA refreshes 70 times a second; the cursor changes every 8
  // refreshes and blinking characters every 16.
  const REFRESH_HZ = 70, CURSOR_REFRESHES = 8, BLINK_REFRESHES = 16;
  const CURSOR_FIRST_LINE = 13, CURSOR_LAST_LINE = 14;
  const MSG_FRAME = @WIRE_FRAME@, MSG_FILE = @WIRE_FILE@, MSG_END = @WIRE_END@, MSG_KEYS = @WIRE_KEYS@;
  // Typed characters go as TEXT, which the server types as code page 437
  // has them, folded as a terminal's are; BELL says one had no form.
  const MSG_TEXT = @WIRE_TEXT@, MSG_BELL = @WIRE_BELL@;
  const BELL_MS = 150, BELL_HZ = 880, BELL_VOLUME = 0.04;
  // UNSTORED_FILE: a file like FILE that the server could not store; it is
  // offered all the same, with a line saying so.
  const MSG_UNSTORED_FILE = @WIRE_UNSTORED_FILE@;
  // SAMPLES: the stored application's upload token and limits, for samples.js.
  const MSG_SAMPLES = @WIRE_SAMPLES@;
  // TAP: a cell of the screen tapped; the program turns it into keys.
  const MSG_TAP = @WIRE_TAP@;
  // SESSION_TOKEN: the session's token, which the page keeps for the tab
  // (sessionStorage) and offers when it connects again, after a reload, a
  // reopened tab or a dropped connection; the session waits for it
  // RECLAIM_SECONDS. The token travels in the protocols offered, never in
  // the URL.
  const MSG_SESSION_TOKEN = @WIRE_SESSION_TOKEN@;
  // How the session closes a connection it replaced: the page went on in
  // another tab (a duplicated one shares the token), and this one stays away.
  const TAKEN_OVER = @WIRE_TAKEN_OVER@;
  const PAGE_PROTOCOL = @PAGE_PROTOCOL@, TOKEN_PROTOCOL_PREFIX = @TOKEN_PROTOCOL_PREFIX@;
  const RECLAIM_MS = @RECLAIM_SECONDS@ * 1000, TOKEN_KEY = 'kvr-session-token';
  const RETRY_FIRST_MS = 250, RETRY_LAST_MS = 4000;
  const COLOURS_FLAG = @WIRE_COLOURS_FLAG@, CURSOR_FLAG = @WIRE_CURSOR_FLAG@;
  // The colours as differences from those shown, each byte added modulo 256.
  const COLOUR_CHANGE_FLAG = @WIRE_COLOUR_CHANGE_FLAG@;
  const MAX_KEYS_MESSAGE = @WIRE_MAX_KEYS_MESSAGE@, MAX_FILE_NAME = @WIRE_MAX_FILE_NAME@;
  const LONGEST_PASTE = @LONGEST_PASTE@;
  const SCAN_CODES = {
    ArrowUp: @SCAN_UP@, ArrowDown: @SCAN_DOWN@, ArrowLeft: @SCAN_LEFT@, ArrowRight: @SCAN_RIGHT@,
    PageUp: @SCAN_PGUP@, PageDown: @SCAN_PGDN@, Home: @SCAN_HOME@, End: @SCAN_END@, Delete: @SCAN_DEL@,
  };
  const KEY_BYTES = { Backspace: @KEY_BACKSPACE@, Enter: @KEY_ENTER@, Escape: @KEY_ESC@ };
  const TAB_BYTE = @KEY_TAB@, SHIFT_TAB_SCAN = @SCAN_SHIFT_TAB@;
  // What the page says for each END, by its number.
  const ENDINGS = @END_TEXTS@;

  // The program's 720 x 400 picture is drawn on 'screen', which is never
  // shown: 'picture' shows it scaled.
  const canvas = document.getElementById('screen');
  const picture = document.getElementById('picture');
  const frameBox = document.getElementById('frame');
  const textLayer = document.getElementById('text');
  const live = document.getElementById('live');
  const keybar = document.getElementById('keybar');
  const compose = document.getElementById('compose');
  const copyButton = document.getElementById('copy');
  const fullscreenButton = document.getElementById('fullscreen');
  const keyboard = document.getElementById('keyboard');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const download = document.getElementById('download');
  const unstored = document.getElementById('unstored');
  const again = document.getElementById('again');
  const reconnecting = document.getElementById('reconnecting');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(WIDTH, HEIGHT);
  const pixels = new Uint32Array(image.data.buffer);
  const pictureContext = picture.getContext('2d', { alpha: false });
  let factor = 1;                          // the whole-number scale of the picture's pixels

  let glyphs = null;                       // 256 x 16 rows, bit 7 leftmost
  const cells = new Uint8Array(COLUMNS * ROWS * 2);
  const rgb = new Uint8Array(48);
  const colours = new Uint32Array(16);     // as pixels: the RGB with opaque alpha
  const cursor = { row: 1, column: 1, visible: false };
  let charactersOn = true, cursorOn = true;
  let dirtyTop = ROWS, dirtyBottom = -1;
  let socket = null, ended = false, downloadUrl = null;
  // While the connection is being got back: since when, the next wait, and
  // the keys typed meanwhile, sent once the same session answers.
  let reclaim = null;
  const rowElements = [];
  const textDirty = new Uint8Array(ROWS);
  const touched = new Uint8Array(ROWS);    // rows changed since the last announcement
  let spokenCursorRow = -1, announceTimer = 0;

  // One pixel's 32 bits in the canvas's own byte order.
  const pixelBytes = new Uint8Array(4);
  const pixelWord = new Uint32Array(pixelBytes.buffer);
  function pixel(r, g, b) {
    pixelBytes[0] = r; pixelBytes[1] = g; pixelBytes[2] = b; pixelBytes[3] = 255;
    return pixelWord[0];
  }

  function drawCell(index) {
    const character = cells[2 * index], attribute = cells[2 * index + 1];
    const foreground = colours[attribute & 15], background = colours[(attribute >> 4) & 7];
    const hidden = (attribute & 0x80) !== 0 && !charactersOn;
    const row = (index / COLUMNS) | 0, column = index % COLUMNS;
    const underline = cursor.visible && cursorOn && cursor.row === row + 1 && cursor.column === column + 1;
    const repeat = character >= 0xC0 && character <= 0xDF;
    const glyph = character * CELL_H;
    let at = row * CELL_H * WIDTH + column * CELL_W;
    for (let line = 0; line < CELL_H; ++line, at += WIDTH) {
      // Bits 8..0, left to right: the glyph's eight columns and the ninth.
      let bits = hidden ? 0 : glyphs[glyph + line] << 1;
      if (repeat) bits |= (bits >> 1) & 1;
      if (underline && line >= CURSOR_FIRST_LINE && line <= CURSOR_LAST_LINE) bits = 0x1FF;
      for (let x = 0; x < CELL_W; ++x) pixels[at + x] = (bits >> (8 - x)) & 1 ? foreground : background;
    }
    if (row < dirtyTop) dirtyTop = row;
    if (row > dirtyBottom) dirtyBottom = row;
  }

  function drawAll() {
    for (let index = 0; index < COLUMNS * ROWS; ++index) drawCell(index);
  }

  function cursorIndex() {
    return (cursor.row - 1) * COLUMNS + (cursor.column - 1);
  }

  function flush() {
    if (dirtyBottom < dirtyTop) return;
    context.putImageData(image, 0, 0, 0, dirtyTop * CELL_H, WIDTH, (dirtyBottom - dirtyTop + 1) * CELL_H);
    present(dirtyTop, dirtyBottom);
    dirtyTop = ROWS;
    dirtyBottom = -1;
  }

  // Sharp scaling: the picture is first enlarged by the largest whole factor
  // that fits, pixel for pixel, and the browser then scales that smoothly to
  // the 4:3 box, so every VGA pixel is equally wide on the screen.
  function present(top, bottom) {
    const y = top * CELL_H, height = (bottom - top + 1) * CELL_H;
    pictureContext.imageSmoothingEnabled = false;
    pictureContext.drawImage(canvas, 0, y, WIDTH, height, 0, y * factor, WIDTH * factor, height * factor);
  }

  // The largest 4:3 box in the frame, in whole device pixels, centred.
  function fitPicture() {
    const ratio = window.devicePixelRatio || 1;
    const boxWidth = frameBox.clientWidth, boxHeight = frameBox.clientHeight;
    const across = Math.max(4, Math.floor(Math.min(boxWidth, boxHeight * 4 / 3) * ratio / 4) * 4);
    const width = across / ratio, height = across * 3 / 4 / ratio;
    Object.assign(picture.style, {
      width: `${width}px`, height: `${height}px`,
      left: `${(boxWidth - width) / 2}px`, top: `${(boxHeight - height) / 2}px`,
    });
    const newFactor = Math.max(1, Math.floor(Math.min(across / WIDTH, across * 3 / 4 / HEIGHT)));
    if (newFactor !== factor || picture.width !== WIDTH * newFactor) {
      factor = newFactor;
      picture.width = WIDTH * factor;
      picture.height = HEIGHT * factor;
    }
    present(0, ROWS - 1);
  }

  // Browser zoom and a move to another monitor change the device pixel
  // ratio, sometimes without changing the box.
  function watchPixelRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      fitPicture();
      watchPixelRatio();
    }, { once: true });
  }

  // The text layer: one element a row, for screen readers and copying.
  function rowText(row) {
    let text = '';
    for (let at = row * COLUMNS; at < (row + 1) * COLUMNS; ++at) text += TEXT_OF[cells[2 * at]];
    return text.trimEnd();
  }

  function updateText() {
    for (let row = 0; row < ROWS; ++row) {
      if (!textDirty[row]) continue;
      textDirty[row] = 0;
      const text = rowText(row);
      if (rowElements[row].textContent !== text) rowElements[row].textContent = text;
    }
  }

  // The same words again within a few seconds are not repeated: a page
  // slide hides and shows the cursor on its way.
  let lastSaid = { text: '', at: -Infinity };
  function say(text) {
    const now = performance.now();
    if (text === lastSaid.text && now - lastSaid.at < SAY_AGAIN_AFTER_MS) return;
    lastSaid = { text, at: now };
    live.textContent = '';
    setTimeout(() => { live.textContent = text; }, 50);
  }

  // A row that reads as words, not as a picture drawn with blocks.
  function isWords(text) {
    const trimmed = text.trim();
    const plain = trimmed.replace(/[^ -~]/g, '');
    return /[A-Za-z].*[A-Za-z]/.test(trimmed) && plain.length >= trimmed.length * 0.9;
  }

  // The text of a run of cells on a coloured background in the row: a
  // highlighted item.
  function highlightIn(row) {
    let text = '';
    for (let at = row * COLUMNS; at < (row + 1) * COLUMNS; ++at) {
      if ((cells[2 * at + 1] >> 4) & 7) text += TEXT_OF[cells[2 * at]];
      else if (text.trim()) break;
    }
    return /[A-Za-z]/.test(text) ? text.trim() : '';
  }

  // What the reader hears once the screen rests, kept short: on a new
  // screen the field to fill in, or else its lines of words; on a menu the
  // item the highlight moved to; in a form the field the cursor moved to;
  // otherwise the lines of words that changed, as the typewriter's.
  function announce() {
    const rows = rowElements.map((element) => element.textContent);
    const changed = [];
    touched.forEach((flag, row) => { if (flag) changed.push(row); });
    touched.fill(0);
    const cursorRow = cursor.visible ? cursor.row - 1 : -1;
    const words = (row) => rows[row].replace(/[\u2500-\u25FF]+/g, ' ').replace(/ {2,}/g, ' ').trim();
    const lines = (list) => list.filter((row) => isWords(rows[row])).map(words).join('\n');
    const moved = cursorRow >= 0 && cursorRow !== spokenCursorRow && isWords(rows[cursorRow]);
    let text = '';
    if (changed.length >= NEW_SCREEN_ROWS) text = cursorRow >= 0 ? words(cursorRow) : lines(changed);
    else if (cursorRow < 0 && changed.length <= 4) text = changed.map(highlightIn).find((item) => item) || lines(changed);
    else if (moved) text = words(cursorRow);
    else text = lines(changed.filter((row) => row !== cursorRow));
    spokenCursorRow = cursorRow;
    if (text) say(text);
  }

  // A FRAME is applied whole: colours, cursor and cells first, then one
  // drawing, so no picture shows half of it.
  function applyFrame(message) {
    if (message.length < 2) return;
    const flags = message[1];
    let at = 2, all = false;
    let newColours = null;
    if (flags & COLOURS_FLAG) {
      if (at + 48 > message.length) return;
      newColours = message.subarray(at, at + 48);
      at += 48;
    } else if (flags & COLOUR_CHANGE_FLAG) {
      if (at + 48 > message.length) return;
      newColours = message.subarray(at, at + 48).map((change, index) => (rgb[index] + change) & 255);
      at += 48;
    }
    let newCursor = null;
    if (flags & CURSOR_FLAG) {
      if (at + 3 > message.length) return;
      newCursor = { row: message[at], column: message[at + 1], visible: message[at + 2] === 1 };
      at += 3;
      if (newCursor.row < 1 || newCursor.row > ROWS || newCursor.column < 1 || newCursor.column > COLUMNS) return;
    }
    const changed = [];
    while (at + 3 <= message.length) {
      const first = message[at] | (message[at + 1] << 8), count = message[at + 2];
      at += 3;
      if (count === 0 || first + count > COLUMNS * ROWS || at + 2 * count > message.length) return;
      changed.push([first, count, at]);
      at += 2 * count;
    }
    if (at !== message.length) return;

    if (newColours) {
      rgb.set(newColours);
      for (let c = 0; c < 16; ++c) colours[c] = pixel(rgb[3 * c], rgb[3 * c + 1], rgb[3 * c + 2]);
      all = true;
    }
    const oldCursor = cursorIndex();
    if (newCursor) Object.assign(cursor, newCursor);
    for (const [first, count, from] of changed) {
      cells.set(message.subarray(from, from + 2 * count), 2 * first);
      textDirty.fill(1, (first / COLUMNS) | 0, ((first + count - 1) / COLUMNS | 0) + 1);
      touched.fill(1, (first / COLUMNS) | 0, ((first + count - 1) / COLUMNS | 0) + 1);
    }
    if (all) {
      drawAll();
    } else {
      for (const [first, count] of changed) {
        for (let index = first; index < first + count; ++index) drawCell(index);
      }
      if (newCursor) {
        drawCell(oldCursor);
        drawCell(cursorIndex());
      }
    }
    flush();
    updateText();
    if (changed.length > 0 || newCursor) {
      clearTimeout(announceTimer);
      announceTimer = setTimeout(announce, ANNOUNCE_AFTER_MS);
    }
    window.dispatchEvent(new CustomEvent('kvr-frame', { detail: { colours: newColours && rgb.slice() } }));
  }

  // Blink and cursor follow the VGA's refresh count, as its own counter does.
  function animate(now) {
    const refresh = Math.floor(now * REFRESH_HZ / 1000);
    const newCursorOn = Math.floor(refresh / CURSOR_REFRESHES) % 2 === 0;
    const newCharactersOn = Math.floor(refresh / BLINK_REFRESHES) % 2 === 0;
    if (glyphs) {
      if (newCharactersOn !== charactersOn) {
        charactersOn = newCharactersOn;
        for (let index = 0; index < COLUMNS * ROWS; ++index) {
          if (cells[2 * index + 1] & 0x80) drawCell(index);
        }
      }
      if (newCursorOn !== cursorOn) {
        cursorOn = newCursorOn;
        if (cursor.visible) drawCell(cursorIndex());
      }
      flush();
    }
    requestAnimationFrame(animate);
  }

  function offerFile(message, stored) {
    if (message.length < 2 || message[1] < 1 || message[1] > MAX_FILE_NAME || 2 + message[1] > message.length) return;
    const name = new TextDecoder().decode(message.subarray(2, 2 + message[1]));
    const blob = new Blob([message.subarray(2 + message[1])], { type: 'application/octet-stream' });
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(blob);
    download.href = downloadUrl;
    download.download = name;
    download.textContent = 'Download ' + name;
    unstored.hidden = stored;
    download.hidden = false;
    notice.hidden = false;
    download.click();
  }

  // After the end the page lets go of the keyboard: Tab reaches the
  // download and "Start again", and Enter presses only what has the focus.
  function showEnd(text) {
    if (ended) return;
    ended = true;
    forgetToken();
    reclaim = null;
    reconnecting.hidden = true;
    clearTimeout(announceTimer);
    noticeText.textContent = text;
    again.hidden = false;
    notice.hidden = false;
    keybar.hidden = true;
    compose.hidden = true;
    keyboard.tabIndex = -1;
    keyboard.blur();
    const offer = unstored.hidden ? download.textContent : `${unstored.textContent} ${download.textContent}`;
    say(download.hidden ? text : `${text} ${offer}.`);
    if (socket) socket.close();
  }

  function onMessage(event) {
    if (!(event.data instanceof ArrayBuffer) || !glyphs) return;
    const message = new Uint8Array(event.data);
    if (message[0] === MSG_FRAME) applyFrame(message);
    else if (message[0] === MSG_FILE) offerFile(message, true);
    else if (message[0] === MSG_UNSTORED_FILE) offerFile(message, false);
    else if (message[0] === MSG_SAMPLES && window.kvrSamples) window.kvrSamples.offer(new TextDecoder().decode(message.subarray(1)));
    else if (message[0] === MSG_END) showEnd(ENDINGS[message[1]] || ENDINGS[0]);
    else if (message[0] === MSG_BELL) ringBell();
    else if (message[0] === MSG_SESSION_TOKEN) takeToken(message);
  }

  // A short outline around the picture, and a quiet short tone once the
  // user has interacted with the page (never before).
  let bellTimer = 0, audio = null;
  function ringBell() {
    frameBox.classList.add('bell');
    clearTimeout(bellTimer);
    bellTimer = setTimeout(() => frameBox.classList.remove('bell'), BELL_MS);
    window.dispatchEvent(new CustomEvent('kvr-bell'));
    const active = navigator.userActivation ? navigator.userActivation.hasBeenActive : false;
    if (!active || !window.AudioContext) return;
    audio = audio || new AudioContext();
    const tone = audio.createOscillator(), gain = audio.createGain(), now = audio.currentTime;
    tone.frequency.value = BELL_HZ;
    gain.gain.setValueAtTime(BELL_VOLUME, now);
    gain.gain.exponentialRampToValueAtTime(0.0001, now + BELL_MS / 1000);
    tone.connect(gain).connect(audio.destination);
    tone.start(now);
    tone.stop(now + BELL_MS / 1000);
  }

  function storedToken() {
    try {
      return sessionStorage.getItem(TOKEN_KEY);
    } catch {
      return null;
    }
  }
  function forgetToken() {
    try {
      sessionStorage.removeItem(TOKEN_KEY);
    } catch { /* nothing kept */ }
  }

  // The session names itself on every connection. The same token as the
  // one offered is the session got back: the keys typed meanwhile go to it.
  // Another is a new session (the old one had ended): it is kept instead.
  function takeToken(message) {
    const token = new TextDecoder().decode(message.subarray(1));
    const same = token === storedToken();
    try {
      sessionStorage.setItem(TOKEN_KEY, token);
    } catch { /* the page cannot come back, but runs */ }
    const held = reclaim && same ? reclaim.held : [];
    reclaim = null;
    reconnecting.hidden = true;
    for (const typed of held) {
      if (typed.text) sendText(typed.text);
      else sendKeys(typed.keys);
    }
  }

  // The connection went while the session ran: it is got back with waits
  // growing, as long as the session waits for it, a note beside the
  // picture saying so meanwhile. A page without a token has nothing to
  // come back to.
  function lostConnection() {
    if (ended) return;
    if (!storedToken()) {
      showEnd('The connection to the program was lost.');
      return;
    }
    if (!reclaim) reclaim = { since: Date.now(), delay: RETRY_FIRST_MS, held: [], size: 0 };
    if (Date.now() - reclaim.since >= RECLAIM_MS) {
      showEnd('The connection to the program was lost.');
      return;
    }
    reconnecting.hidden = false;
    const attempt = reclaim;
    setTimeout(() => { if (!ended && reclaim === attempt) openSocket(); }, attempt.delay);
    attempt.delay = Math.min(attempt.delay * 2, RETRY_LAST_MS);
  }

  // The keys typed while the connection is being got back wait for it.
  function holdKeys(bytes) {
    if (reclaim.size + bytes.length > LONGEST_PASTE) return;
    reclaim.size += bytes.length;
    reclaim.held.push({ keys: bytes });
  }

  // Text typed meanwhile waits too, in its place among the keys.
  function holdText(text) {
    if (reclaim.size + text.length > LONGEST_PASTE) return;
    reclaim.size += text.length;
    reclaim.held.push({ text });
  }

  // The WebSocket, offering the stored token where there is one.
  function openSocket() {
    if (socket) {
      socket.onmessage = socket.onclose = null;
      socket.close();
    }
    const url = new URL(@SESSION_PATH@, location.href);
    url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const token = storedToken();
    const opened = new WebSocket(url, token ? [PAGE_PROTOCOL, TOKEN_PROTOCOL_PREFIX + token] : [PAGE_PROTOCOL]);
    opened.binaryType = 'arraybuffer';
    opened.onmessage = onMessage;
    opened.onclose = (event) => {
      if (socket !== opened) return;
      if (event.code === TAKEN_OVER) showEnd('The session went on in another tab or window.');
      else lostConnection();
    };
    socket = opened;
  }

  function connect() {
    cells.fill(0);
    rgb.fill(0);
    colours.fill(pixel(0, 0, 0));
    cursor.visible = false;
    drawAll();
    flush();
    textDirty.fill(1);
    updateText();
    spokenCursorRow = -1;
    touched.fill(0);
    ended = false;
    keybar.hidden = false;
    keyboard.tabIndex = 0;
    noticeText.textContent = '';
    again.hidden = true;
    download.hidden = true;
    unstored.hidden = true;
    notice.hidden = true;
    reclaim = null;
    reconnecting.hidden = true;
    openSocket();
  }

  function sendKeys(bytes) {
    if (reclaim && !ended) return holdKeys(bytes);
    if (ended || !socket || socket.readyState !== WebSocket.OPEN) return;
    for (let at = 0; at < bytes.length; at += MAX_KEYS_MESSAGE - 1) {
      const part = bytes.slice(at, at + MAX_KEYS_MESSAGE - 1);
      const message = new Uint8Array(part.length + 1);
      message[0] = MSG_KEYS;
      message.set(part, 1);
      socket.send(message);
    }
  }

  // Characters as TEXT, in messages of at most MAX_KEYS_MESSAGE bytes,
  // each cut between characters.
  function sendText(text) {
    if (text && reclaim && !ended) return holdText(text);
    if (!text || ended || !socket || socket.readyState !== WebSocket.OPEN) return;
    const encoder = new TextEncoder();
    let part = [];
    const send = () => {
      if (part.length === 0) return;
      socket.send(new Uint8Array([MSG_TEXT, ...part]));
      part = [];
    };
    for (const character of text) {
      const bytes = encoder.encode(character);
      if (part.length + bytes.length > MAX_KEYS_MESSAGE - 1) send();
      part.push(...bytes);
    }
    send();
  }

  // One character that types, not a control character or a key's name.
  function isCharacter(text) {
    const codePoint = text.codePointAt(0);
    return codePoint !== undefined && String.fromCodePoint(codePoint).length === text.length &&
      codePoint >= 0x20 && codePoint !== 0x7F;
  }

  // Text is typed, never pressed, as a terminal types a paste: line breaks
  // and tabs become one blank between the words, other control characters
  // are dropped.
  function typeText(text) {
    let typed = '', lastWasBlank = false, breakWaiting = false;
    for (const character of text.slice(0, LONGEST_PASTE)) {
      if (character === '\r' || character === '\n' || character === '\t') {
        breakWaiting = true;
        continue;
      }
      if (!isCharacter(character)) continue;
      const blank = character === ' ';
      if (breakWaiting && typed && !lastWasBlank && !blank) typed += ' ';
      breakWaiting = false;
      lastWasBlank = blank;
      typed += character;
    }
    sendText(typed);
  }

  function keyFor(event) {
    if (event.key in SCAN_CODES) return [0, SCAN_CODES[event.key]];
    if (event.key in KEY_BYTES) return [KEY_BYTES[event.key]];
    if (event.key === 'Tab') return event.shiftKey ? [0, SHIFT_TAB_SCAN] : [TAB_BYTE];
    return null;
  }

  // The character a key press types, or null.
  function typedBy(event) {
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if ((event.ctrlKey || event.metaKey) && !altGraph) return null;
    return isCharacter(event.key) ? event.key : null;
  }

  document.addEventListener('keydown', (event) => {
    if (event.isComposing || ended) return;
    const key = keyFor(event), character = key ? null : typedBy(event);
    if (!key && !character) return;
    event.preventDefault();
    if (key) sendKeys(key);
    else sendText(character);
  });

  // Where composed text will be typed: the prompt of the field the cursor
  // stands in ("Real name" of "       Real name: [Zed..."), or '' where it
  // has none.
  function composingField() {
    if (!cursor.visible) return '';
    const before = rowText(cursor.row - 1).slice(0, cursor.column - 1);
    const open = before.indexOf('[');  // no prompt holds one; an answer may
    return open < 0 ? '' : before.slice(0, open).replace(/:\s*$/, '').trim();
  }

  // On a phone the on-screen keyboard types into the hidden field: what
  // arrives there is typed and the field emptied again.
  // A word being composed (an input method, a phone's predictions) is typed
  // once it is complete.
  // While composing, the word shows beside the picture, where the keys are.
  const takeTyped = () => {
    const text = keyboard.value;
    keyboard.value = '';
    compose.hidden = true;
    if (text) typeText(text);
  };
  const showComposing = (text) => {
    const field = composingField();
    compose.textContent = !text ? '' : field ? `Typing into ${field}: ${text}` : `Typing: ${text}`;
    compose.hidden = !text || ended;
  };
  keyboard.addEventListener('input', (event) => {
    if (!event.isComposing) takeTyped();
    else showComposing(keyboard.value);
  });
  keyboard.addEventListener('compositionupdate', (event) => showComposing(event.data));
  keyboard.addEventListener('compositionend', takeTyped);
  document.addEventListener('paste', (event) => {
    event.preventDefault();
    typeText(event.clipboardData ? event.clipboardData.getData('text/plain') : '');
  });

  // While the session runs the page keeps the keyboard: a tap or click
  // anywhere but on a button gives it back to the hidden field, which on a
  // phone brings up the on-screen keyboard; the buttons leave it where it is.
  const takeFocus = () => keyboard.focus({ preventScroll: true });
  document.addEventListener('mousedown', (event) => {
    if (!ended) event.preventDefault();  // the field keeps the focus
  });
  document.addEventListener('click', (event) => {
    if (!ended && !event.target.closest('button, a')) takeFocus();
  });
  keyboard.addEventListener('blur', () => {
    if (!matchMedia('(pointer: coarse)').matches) setTimeout(() => { if (!ended) takeFocus(); }, 0);
  });
  again.addEventListener('click', () => {
    connect();
    takeFocus();
  });

  // The key bar presses the keys the screens use, as the keyboard does.
  keybar.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-key]');
    const key = button && keyFor({ key: button.dataset.key });
    if (key) sendKeys(key);
  });

  // A tap or click on the picture sends the cell under it: the program
  // knows what stands there and presses the keys that reach it.
  function sendTap(event) {
    if (ended || !socket || socket.readyState !== WebSocket.OPEN) return;
    const box = picture.getBoundingClientRect();
    const column = Math.floor((event.clientX - box.left) / box.width * COLUMNS) + 1;
    const row = Math.floor((event.clientY - box.top) / box.height * ROWS) + 1;
    if (row >= 1 && row <= ROWS && column >= 1 && column <= COLUMNS) socket.send(new Uint8Array([MSG_TAP, row, column]));
  }
  picture.addEventListener('click', sendTap);

  copyButton.addEventListener('click', () => {
    const text = rowElements.map((element) => element.textContent).join('\n');
    const copied = () => say('Screen text copied.');
    const byCommand = () => {
      const range = document.createRange();
      range.selectNodeContents(textLayer);
      const selection = getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      if (document.execCommand('copy')) copied();
      selection.removeAllRanges();
    };
    if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(text).then(copied, byCommand);
    else byCommand();
  });

  if (document.fullscreenEnabled) {
    fullscreenButton.hidden = false;
    fullscreenButton.addEventListener('click', () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen().catch(() => {});
    });
    document.addEventListener('fullscreenchange', () => {
      fullscreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    });
  }

  // Leaving a running session asks first; an ended one goes quietly.
  window.addEventListener('beforeunload', (event) => {
    if (ended || !socket) return;
    event.preventDefault();
    event.returnValue = '';
  });

  for (let row = 0; row < ROWS; ++row) rowElements.push(textLayer.appendChild(document.createElement('div')));
  new ResizeObserver(fitPicture).observe(frameBox);
  watchPixelRatio();

  fetch('vga8x16.bin')
    .then((response) => {
      if (!response.ok) throw new Error(response.status);
      return response.arrayBuffer();
    })
    .then((buffer) => {
      glyphs = new Uint8Array(buffer);
      if (glyphs.length !== 256 * CELL_H) throw new Error('font');
      takeFocus();
      connect();
      requestAnimationFrame(animate);
    })
    .catch(() => showEnd('The page could not load its font.'));
})();
