// The MIDI access that the host injects where the web view has none, fed with the host's news
// through a stand-in for the web-process extension's stream.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { runHostScript } from '../support/host-script.js';

const STREAM = '__midiStream';

// A page whose extension hands out its news handlers (`handlers`, one per request); `withStream`
// false leaves the extension out.
function installed({ withStream = true, navigatorClass = class Navigator {} } = {}) {
  const handlers = [];
  const reported = [];
  const window = {};
  if (withStream) window[STREAM] = (handler) => handlers.push(handler);
  const navigator = new navigatorClass();
  runHostScript('midi-access.js', { stream: STREAM }, {
    window, navigator, Navigator: navigatorClass, reportError: (error) => reported.push(error),
  });
  return { window, navigator, handlers, reported, news: (...batch) => handlers.at(-1)(batch) };
}

const KEYS = { id: 'in-1', name: 'Keys' };
const PADS = { id: 'in-2', name: 'Pads' };

// Access opened with `inputs`.
async function opened(inputs = [KEYS, PADS]) {
  const page = installed();
  const request = page.navigator.requestMIDIAccess();
  page.news({ type: 'open', inputs });
  return { ...page, access: await request };
}

// Every event of `type` at `target`, through its handler property and its listeners alike.
function heardOn(target, type) {
  const heard = { byHandler: [], byListener: [] };
  target[`on${type}`] = (event) => heard.byHandler.push(event);
  target.addEventListener(type, (event) => heard.byListener.push(event));
  return heard;
}

describe('requestMIDIAccess', () => {
  test('asks the host once and answers every request with the same access', async () => {
    const page = installed();
    const first = page.navigator.requestMIDIAccess({ sysex: false });
    const second = page.navigator.requestMIDIAccess();
    assert.equal(page.handlers.length, 1);
    page.news({ type: 'open', inputs: [KEYS, PADS] });
    const access = await first;
    assert.equal(await second, access);
    assert.equal(await page.navigator.requestMIDIAccess(), access);
    assert.equal(page.handlers.length, 1);
    assert.equal(access.sysexEnabled, false);
    assert.equal(access.outputs.size, 0);
    const ports = [...access.inputs.values()];
    assert.deepEqual(ports.map((p) => [p.id, p.name, p.type, p.state, p.connection]),
      [['in-1', 'Keys', 'input', 'connected', 'open'], ['in-2', 'Pads', 'input', 'connected', 'open']]);
    assert.equal(STREAM in page.window, false, 'the extension function is the script\'s alone');
  });

  test('fails with NotSupportedError for system-exclusive access, the host\'s failure or no extension', async () => {
    const sysex = installed();
    await assert.rejects(sysex.navigator.requestMIDIAccess({ sysex: true }),
      { name: 'NotSupportedError', message: 'System-exclusive messages are not supported' });
    assert.equal(sysex.handlers.length, 0);

    const failing = installed();
    const request = failing.navigator.requestMIDIAccess();
    failing.news({ type: 'error', message: 'MIDI is unavailable: no sequencer' });
    await assert.rejects(request, { name: 'NotSupportedError', message: 'MIDI is unavailable: no sequencer' });
    failing.navigator.requestMIDIAccess();
    assert.equal(failing.handlers.length, 2, 'a request after a failure asks the host again');

    await assert.rejects(installed({ withStream: false }).navigator.requestMIDIAccess(),
      { name: 'NotSupportedError', message: 'MIDI cannot reach this page' });
  });

  test('cannot be replaced, and leaves a web view\'s own Web MIDI alone', () => {
    const { navigator } = installed();
    const own = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(navigator), 'requestMIDIAccess');
    assert.deepEqual([own.writable, own.configurable], [false, false]);

    const builtIn = () => 'built in';
    class WebMidiNavigator {}
    WebMidiNavigator.prototype.requestMIDIAccess = builtIn;
    const page = installed({ navigatorClass: WebMidiNavigator });
    assert.equal(page.navigator.requestMIDIAccess, builtIn);
    assert.equal(STREAM in page.window, true);
  });
});

describe('the news', () => {
  test('delivers each message to its input in order, and drops one for an input it does not know', async () => {
    const { access, news } = await opened();
    const [keys, pads] = [access.inputs.get('in-1'), access.inputs.get('in-2')];
    const onKeys = heardOn(keys, 'midimessage');
    const onPads = heardOn(pads, 'midimessage');
    news(
      { type: 'message', id: 'in-1', data: [0x90, 60, 127] },
      { type: 'message', id: 'in-9', data: [0x90, 1, 1] },
      { type: 'message', id: 'in-2', data: [0xb0, 7, 100] },
      { type: 'message', id: 'in-1', data: [0x80, 60, 0] },
    );
    for (const heard of [onKeys.byHandler, onKeys.byListener]) {
      assert.ok(heard.every((event) => event.data instanceof Uint8Array));
      assert.deepEqual(heard.map((event) => [...event.data]), [[0x90, 60, 127], [0x80, 60, 0]]);
    }
    assert.deepEqual(onPads.byListener.map((event) => [...event.data]), [[0xb0, 7, 100]]);
  });

  test('follows inputs that come and go, telling the port and the access', async () => {
    const { access, news } = await opened();
    const keys = access.inputs.get('in-1');
    const onKeys = heardOn(keys, 'statechange');
    const onAccess = heardOn(access, 'statechange');
    news({ type: 'inputs', inputs: [PADS, { id: 'in-3', name: 'Drums' }] });
    assert.deepEqual([...access.inputs.keys()], ['in-2', 'in-3']);
    assert.deepEqual([keys.state, keys.connection], ['disconnected', 'closed']);
    assert.deepEqual(onKeys.byHandler.map((event) => event.port), [keys]);
    assert.deepEqual(onKeys.byListener.map((event) => event.port), [keys]);
    const changed = onAccess.byListener.map((event) => [event.port.name, event.port.state]);
    assert.deepEqual(changed, [['Keys', 'disconnected'], ['Drums', 'connected']]);
    assert.equal(onAccess.byHandler.length, 2);
  });

  test('reaches every handler when one of them fails', async () => {
    const { access, news, reported } = await opened([KEYS]);
    const keys = access.inputs.get('in-1');
    const failure = new Error('handler broke');
    let calls = 0;
    keys.onmidimessage = () => {
      calls += 1;
      if (calls === 1) throw failure;
    };
    news({ type: 'message', id: 'in-1', data: [0x90, 60, 1] }, { type: 'message', id: 'in-1', data: [0x90, 61, 1] });
    assert.equal(calls, 2);
    assert.deepEqual(reported, [failure]);
  });
});
