// The page API as the host injects it, over a stand-in window: its frozen shape, the requests
// its commands make and how their answers come back, and the window's close guard.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { runHostScript } from '../support/host-script.js';

const SETTINGS = {
  key: 'key-of-this-run',
  version: '9.8.7',
  bridge: 'sonavell://app/bridge/',
  keyHeader: 'X-Run-Key',
  lengthHeader: 'X-Body-Length',
  closeEvent: 'close-asked',
  ticketType: 'application/x-ticket',
  take: '__takeBytes',
  heardAt: '__heardAt',
  site: { root: 'https://example.org/', domain: 'example.org' },
};

const json = (value) => new Response(JSON.stringify(value));

// A window with the host's pieces: `answer(url, init)` answers each request, `take` and
// `heardAt` stand for the web-process extension's functions.
function installed({ answer = () => json(null), take, heardAt } = {}) {
  const window = new EventTarget();
  const requests = [];
  const posted = [];
  const errors = [];
  window.fetch = async (url, init) => {
    requests.push({ url, ...init });
    return answer(url, init);
  };
  window.webkit = { messageHandlers: { shell: { postMessage: (text) => posted.push(JSON.parse(text)) } } };
  if (take) window[SETTINGS.take] = take;
  if (heardAt) window[SETTINGS.heardAt] = heardAt;
  runHostScript('page-api.js', SETTINGS, { window, console: { error: (error) => errors.push(error) } });
  return { window, api: window.__SHELL__, requests, posted, errors };
}

// The close guard's handler runs on promises only: a turn of the event loop finishes it.
const settled = () => new Promise(setImmediate);

describe('the page API global', () => {
  test('is frozen through and through, and page code can neither replace nor list it', () => {
    const { window, api } = installed({ take: () => {}, heardAt: () => 0 });
    const own = Object.getOwnPropertyDescriptor(window, '__SHELL__');
    assert.deepEqual([own.writable, own.configurable, own.enumerable], [false, false, false]);
    const parts = [api, api.core, api.window, api.webview, api.app, api.audio, api.site,
      api.window.getCurrent(), api.webview.getCurrent()];
    assert.ok(parts.every(Object.isFrozen));
    assert.throws(() => {
      api.core.invoke = () => 'forged';
    }, TypeError);
    assert.deepEqual({ ...api.site }, SETTINGS.site);
  });

  test('takes the extension functions for itself, out of the page', () => {
    const { window } = installed({ take: () => {}, heardAt: () => 0 });
    assert.equal(SETTINGS.take in window, false);
    assert.equal(SETTINGS.heardAt in window, false);
  });

  test('answers the program version, and the heard time from the extension or null without it', async () => {
    const asked = [];
    const { api } = installed({ heardAt: (frame, rate) => (asked.push([frame, rate]), 12.5) });
    assert.equal(await api.app.getVersion(), '9.8.7');
    assert.equal(api.audio.heardAt('480', '48000'), 12.5);
    assert.deepEqual(asked, [[480, 48000]]);
    assert.equal(installed().api.audio.heardAt(480, 48000), null);
  });
});

describe('a command', () => {
  const bodyText = (request) => new TextDecoder().decode(request.body);

  test('goes to the bridge as a POST with the run key and the body length', async () => {
    const bytes = new Uint8Array([1, 2, 3, 4, 5]);
    const cases = [
      { payload: { path: '/a b', n: 1 }, type: 'application/json', body: '{"path":"/a b","n":1}' },
      { payload: undefined, type: 'application/json', body: '{}' },
      { payload: bytes, type: 'application/octet-stream', body: '\x01\x02\x03\x04\x05' },
    ];
    for (const { payload, type, body } of cases) {
      const { api, requests } = installed();
      await api.core.invoke('save file', payload, { headers: { offset: 7 } });
      const [request] = requests;
      assert.equal(request.url, 'sonavell://app/bridge/save%20file');
      assert.equal(request.method, 'POST');
      assert.equal(bodyText(request), body);
      assert.deepEqual({ ...request.headers }, {
        offset: '7',
        'Content-Type': type,
        'X-Body-Length': String(new TextEncoder().encode(body).byteLength),
        'X-Run-Key': 'key-of-this-run',
      });
    }
  });

  test('keeps the run key from page code: no forged header and no setter of Object.prototype', async () => {
    const { api, requests } = installed();
    const seen = [];
    Object.defineProperty(Object.prototype, SETTINGS.keyHeader, { set: (value) => seen.push(value), configurable: true });
    try {
      await api.core.invoke('read', {}, { headers: { [SETTINGS.keyHeader]: 'forged' } });
    } finally {
      delete Object.prototype[SETTINGS.keyHeader];
    }
    assert.deepEqual(seen, []);
    assert.equal(Object.getOwnPropertyDescriptor(requests[0].headers, SETTINGS.keyHeader).value, 'key-of-this-run');
  });

  test('still reaches the bridge after page code replaces fetch', async () => {
    const { window, api, requests } = installed();
    window.fetch = async () => json('elsewhere');
    assert.equal(await api.core.invoke('ping'), null);
    assert.equal(requests.length, 1);
  });

  test('settles with the answer, the failure text or the bytes behind a ticket', async () => {
    const ticket = new Response('ticket-7', { headers: { 'Content-Type': SETTINGS.ticketType } });
    const into = [new Float32Array(2)];
    const cases = [
      { name: 'JSON', answer: () => json({ ok: 1 }), resolves: { ok: 1 } },
      { name: 'failure', answer: () => new Response('No such file', { status: 404 }), rejects: 'No such file' },
      { name: 'unreachable', answer: () => { throw new TypeError('Load failed'); }, rejects: 'TypeError: Load failed' },
      { name: 'ticket', answer: () => ticket.clone(), take: (t, resolve) => resolve(`bytes of ${t}`), resolves: 'bytes of ticket-7' },
      { name: 'ticket refused', answer: () => ticket.clone(), take: (t, resolve, reject) => reject('The page is gone'), rejects: 'The page is gone' },
      { name: 'ticket without the extension', answer: () => ticket.clone(), rejects: 'Byte answers cannot reach this page' },
    ];
    for (const { name, answer, take, resolves, rejects } of cases) {
      const takes = [];
      const { api } = installed({ answer, take: take && ((...args) => (takes.push(args[3]), take(...args))) });
      const call = api.core.invoke('decoded_audio_piece', {}, { into });
      if (rejects) await assert.rejects(call, (error) => error === rejects, name);
      else assert.deepEqual(await call, resolves, name);
      if (take) assert.deepEqual(takes, [into], `${name}: the answer's bytes go into the given arrays`);
    }
  });
});

describe('the window', () => {
  test('asks the host for its services', async () => {
    const { api, posted } = installed();
    const current = api.window.getCurrent();
    await current.destroy();
    await current.setFullscreen(1);
    await api.webview.getCurrent().setZoom('1.5');
    assert.deepEqual(posted, [{ op: 'destroy' }, { op: 'fullscreen', on: true }, { op: 'zoom', factor: 1.5 }]);
  });

  test('closes on a close request unless a listener cancels, after every listener had its say', async () => {
    const { window, api, posted, errors } = installed();
    const current = api.window.getCurrent();
    const heard = [];
    await current.onCloseRequested(() => {
      heard.push('failing');
      throw new Error('listener broke');
    });
    const stopCancelling = await current.onCloseRequested(async (event) => {
      await null;
      heard.push('cancelling');
      event.preventDefault();
    });
    await current.onCloseRequested(() => heard.push('last'));

    window.dispatchEvent(new Event(SETTINGS.closeEvent));
    await settled();
    assert.deepEqual(heard, ['failing', 'cancelling', 'last']);
    assert.equal(errors[0].message, 'listener broke');
    assert.deepEqual(posted, [], 'a cancelled close keeps the window');

    stopCancelling();
    window.dispatchEvent(new Event(SETTINGS.closeEvent));
    await settled();
    assert.deepEqual(heard.slice(3), ['failing', 'last']);
    assert.deepEqual(posted, [{ op: 'destroy' }]);
  });
});
