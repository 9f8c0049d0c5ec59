// "Add your samples": after an application is stored, its files are
// uploaded one POST each to the server, the application's token in a
// header, with a progress bar each. Used by the program's page (the token
// comes in the SAMPLES message) and by the samples page (the token comes
// for a one-time code). The @...@ markers are the program's own values.
'use strict';
(() => {
  const UPLOAD_PATH = @SAMPLES_UPLOAD_PATH@, CODE_PATH = @SAMPLES_CODE_PATH@;
  const MEGABYTE = 1024 * 1024;
  const box = document.getElementById('samples');
  if (!box) return;
  const limitsText = document.getElementById('samples-limits');
  const picker = document.getElementById('samples-files');
  const pick = document.getElementById('samples-pick');
  const drop = document.getElementById('samples-drop');
  const list = document.getElementById('samples-list');
  let offer = null;      // { token, reference, maxFile, maxTotal, maxFiles }
  let sent = 0, sentBytes = 0, uploading = 0;
  const queue = [];

  const megabytes = (bytes) => `${Math.ceil(bytes / MEGABYTE)} MB`;

  // The SAMPLES text: token, reference, largest file, largest total, most files.
  function take(text) {
    const [token, reference, maxFile, maxTotal, maxFiles] = text.split('\n');
    if (!token || !reference) return false;
    offer = { token, reference, maxFile: Number(maxFile), maxTotal: Number(maxTotal), maxFiles: Number(maxFiles) };
    sent = 0;
    sentBytes = 0;
    list.textContent = '';
    limitsText.textContent = `For application ${reference}: up to ${offer.maxFiles} files, ` +
      `${megabytes(offer.maxFile)} each and ${megabytes(offer.maxTotal)} in all. ` +
      'Archives (ZIP, ARJ, RAR, 7z) are kept as they are.';
    box.hidden = false;
    return true;
  }

  function row(file) {
    const item = document.createElement('li');
    const name = document.createElement('span');
    name.className = 'sample-name';
    name.textContent = file.name;
    const bar = document.createElement('progress');
    bar.max = 1;
    bar.value = 0;
    bar.setAttribute('aria-label', `Upload of ${file.name}`);
    const status = document.createElement('span');
    status.className = 'sample-status';
    status.setAttribute('role', 'status');
    item.append(name, bar, status);
    list.append(item);
    return { item, bar, status };
  }

  function settle(shown, text, good) {
    shown.status.textContent = text;
    shown.item.className = good ? 'sample-stored' : 'sample-refused';
    if (!good) shown.bar.hidden = true;
  }

  // Refused here without sending what the server would refuse too.
  function refusalOf(file) {
    if (file.size === 0) return 'The file is empty.';
    if (file.size > offer.maxFile) return `Too large: a sample may be at most ${megabytes(offer.maxFile)}.`;
    if (sent >= offer.maxFiles) return `Too many files: an application takes at most ${offer.maxFiles}.`;
    if (sentBytes + file.size > offer.maxTotal) {
      return `Too large: an application's samples may be at most ${megabytes(offer.maxTotal)} in all.`;
    }
    return '';
  }

  function next() {
    if (uploading || queue.length === 0) return;
    const { file, shown } = queue.shift();
    const refusal = refusalOf(file);
    if (refusal) {
      settle(shown, refusal, false);
      next();
      return;
    }
    uploading = 1;
    shown.status.textContent = 'Sending…';
    const request = new XMLHttpRequest();
    request.open('POST', new URL(UPLOAD_PATH, location.href));
    request.setRequestHeader('X-Samples-Token', offer.token);
    request.setRequestHeader('X-Sample-Name', encodeURIComponent(file.name));
    request.upload.onprogress = (event) => {
      if (event.lengthComputable) shown.bar.value = event.loaded / event.total;
    };
    const done = () => {
      uploading = 0;
      next();
    };
    request.onload = () => {
      const text = request.responseText.trim();
      if (request.status === 200) {
        sent += 1;
        sentBytes += file.size;
        shown.bar.value = 1;
        settle(shown, text === file.name ? 'Stored.' : `Stored as ${text}.`, true);
      } else if (request.status === 413 && text === 'Too large') {
        settle(shown, `Too large: a sample may be at most ${megabytes(offer.maxFile)}.`, false);
      } else if (request.status === 503) {
        settle(shown, 'The server is busy; please try this file again in a minute.', false);
      } else {
        settle(shown, text || `Refused (${request.status}).`, false);
      }
      done();
    };
    request.onerror = request.ontimeout = () => {
      settle(shown, 'The upload failed; please try this file again.', false);
      done();
    };
    request.send(file);
  }

  function add(files) {
    if (!offer) return;
    for (const file of files) queue.push({ file, shown: row(file) });
    next();
  }

  pick.addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => {
    add(Array.from(picker.files));
    picker.value = '';
  });
  // Files dropped anywhere on the page are samples once they are offered,
  // never a page the browser would open in this one's place.
  document.addEventListener('dragover', (event) => {
    if (!event.dataTransfer || !Array.from(event.dataTransfer.types).includes('Files')) return;
    event.preventDefault();
    if (offer) drop.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => drop.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    if (!event.dataTransfer || event.dataTransfer.files.length === 0) return;
    event.preventDefault();
    drop.classList.remove('dragging');
    add(Array.from(event.dataTransfer.files));
  });
  window.addEventListener('beforeunload', (event) => {
    if (uploading || queue.length > 0) event.preventDefault();
  });

  // The samples page: a one-time code opens its application's upload; the
  // offer is kept for this tab, so that a reload keeps it.
  const codeForm = document.getElementById('code-form');
  if (codeForm) {
    const codeInput = document.getElementById('code');
    const codeStatus = document.getElementById('code-status');
    const kept = sessionStorage.getItem('kvr-samples');
    if (kept && take(kept)) codeForm.hidden = true;
    codeForm.addEventListener('submit', (event) => {
      event.preventDefault();
      codeStatus.textContent = 'Checking…';
      fetch(new URL(CODE_PATH, location.href), { method: 'POST', headers: { 'X-Samples-Code': codeInput.value } })
        .then((response) => response.text().then((text) => ({ ok: response.ok, text })))
        .then(({ ok, text }) => {
          if (ok && take(text)) {
            sessionStorage.setItem('kvr-samples', text);
            codeForm.hidden = true;
            codeStatus.textContent = '';
            pick.focus();
          } else {
            codeStatus.textContent = text.trim() || 'That code was not accepted.';
          }
        })
        .catch(() => { codeStatus.textContent = 'The server could not be reached; please try again.'; });
    });
  }

  window.kvrSamples = { offer: take };
})();
