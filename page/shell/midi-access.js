// Web MIDI for a web view that lacks it: `navigator.requestMIDIAccess`, with MIDIAccess,
// MIDIInput and their events in the shapes Web MIDI gives them, fed by the host's MIDI news.
// Inputs only; nothing is ever sent to a device, and system-exclusive access is refused. The
// host runs this function in the page's top frame at document start, with the name of the
// global through which the program's web-process extension connects the news to a handler.
function installMidiAccess(settings) {
  if (navigator.requestMIDIAccess) return;
  // Only this script keeps the extension's function.
  const stream = window[settings.stream];
  delete window[settings.stream];
  const inputs = new Map();
  let access = null;
  let waiting = null;

  const fire = (target, type, fields) => {
    const event = new Event(type);
    for (const [name, value] of Object.entries(fields)) Object.defineProperty(event, name, { value });
    const handler = target['on' + type];
    if (typeof handler === 'function') handler.call(target, event);
    target.dispatchEvent(event);
  };

  class MIDIInput extends EventTarget {
    constructor({ id, name }) {
      super();
      Object.assign(this, { id, name, manufacturer: '', version: '', type: 'input' });
      Object.assign(this, { state: 'connected', connection: 'open', onmidimessage: null, onstatechange: null });
    }
    open() { return Promise.resolve(this); }
    close() { return Promise.resolve(this); }
  }

  class MIDIAccess extends EventTarget {
    constructor() {
      super();
      Object.assign(this, { inputs, outputs: new Map(), sysexEnabled: false, onstatechange: null });
    }
  }

  const changed = (port) => {
    fire(port, 'statechange', { port });
    if (access) fire(access, 'statechange', { port });
  };

  function takeInputs(list) {
    const seen = new Set(list.map((input) => input.id));
    for (const [id, port] of [...inputs]) {
      if (seen.has(id)) continue;
      inputs.delete(id);
      port.state = 'disconnected';
      port.connection = 'closed';
      changed(port);
    }
    for (const input of list) {
      if (inputs.has(input.id)) continue;
      const port = new MIDIInput(input);
      inputs.set(input.id, port);
      if (access) changed(port);
    }
  }

  const take = (news) => {
    if (news.type === 'message') {
      const port = inputs.get(news.id);
      if (port) fire(port, 'midimessage', { data: Uint8Array.from(news.data) });
    } else if (news.type === 'inputs') {
      takeInputs(news.inputs);
    } else if (waiting) {
      const { resolve, reject } = waiting;
      waiting = null;
      if (news.type === 'error') {
        reject(new DOMException(news.message, 'NotSupportedError'));
      } else {
        takeInputs(news.inputs);
        access = new MIDIAccess();
        resolve(access);
      }
    }
  };
  // The host's news in order, all that arrived since the last call; a failing handler keeps no
  // other from its news.
  const takeAll = (batch) => {
    for (const news of batch) {
      try {
        take(news);
      } catch (error) {
        reportError(error);
      }
    }
  };

  Object.defineProperty(Navigator.prototype, 'requestMIDIAccess', {
    value: function requestMIDIAccess(options) {
      if (options?.sysex) {
        return Promise.reject(new DOMException('System-exclusive messages are not supported', 'NotSupportedError'));
      }
      if (access) return Promise.resolve(access);
      if (waiting) return waiting.promise;
      let settle;
      const promise = new Promise((resolve, reject) => (settle = { resolve, reject }));
      waiting = { ...settle, promise };
      if (typeof stream === 'function') stream(takeAll);
      else take({ type: 'error', message: 'MIDI cannot reach this page' });
      return promise;
    },
    configurable: false,
    writable: false,
  });
}
