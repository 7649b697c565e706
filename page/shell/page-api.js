// The page API `__SHELL__`, which the host runs in the page's top frame at document start and
// freezes: commands to the host's bridge, the window's close guard and services, the program's
// version, the heard time of captured audio and the site's addresses. The host calls this
// function with the run's settings; built-ins are captured at once, so the API keeps working
// whatever page code later replaces.
function installPageApi(settings) {
  const { key, version, bridge, keyHeader, lengthHeader, closeEvent, ticketType } = settings;
  const site = Object.freeze({ ...settings.site });
  // The program's web-process extension hands byte answers over; only this script keeps it.
  const take = window[settings.take];
  delete window[settings.take];
  // When a captured frame was heard, from the same.
  const heardAt = window[settings.heardAt];
  delete window[settings.heardAt];
  const send = window.fetch.bind(window);
  const blankObject = Object.create.bind(Object, null);
  const encoder = new TextEncoder();
  const channel = window.webkit.messageHandlers.shell;
  const tell = (message) => channel.postMessage(JSON.stringify(message));
  const isBytes = (p) => p instanceof ArrayBuffer || ArrayBuffer.isView(p);

  async function invoke(command, payload, options) {
    // No prototype: no setter that page code puts on Object.prototype ever sees the key.
    const headers = blankObject();
    for (const [name, value] of Object.entries(options?.headers ?? {})) headers[name] = String(value);
    headers['Content-Type'] = isBytes(payload) ? 'application/octet-stream' : 'application/json';
    const body = isBytes(payload) ? payload : encoder.encode(JSON.stringify(payload ?? {}));
    // The host reads the body into one buffer of this size.
    headers[lengthHeader] = String(body.byteLength);
    headers[keyHeader] = key;
    let response;
    try {
      response = await send(bridge + encodeURIComponent(command), { method: 'POST', headers, body });
    } catch (error) {
      throw String(error);
    }
    if (!response.ok) throw await response.text();
    if (response.headers.get('Content-Type') === ticketType) {
      if (typeof take !== 'function') throw 'Byte answers cannot reach this page';
      const ticket = await response.text();
      // `into`: typed arrays that the answer's bytes fill in turn, instead of a new buffer.
      return new Promise((resolve, reject) => take(ticket, resolve, reject, options?.into));
    }
    return response.json();
  }

  const closeListeners = [];
  window.addEventListener(closeEvent, async () => {
    let cancelled = false;
    const event = Object.freeze({ preventDefault() { cancelled = true; } });
    for (const listener of closeListeners.slice()) {
      try {
        await listener(event);
      } catch (error) {
        console.error(error);
      }
    }
    if (!cancelled) tell({ op: 'destroy' });
  });

  const currentWindow = Object.freeze({
    onCloseRequested(handler) {
      closeListeners.push(handler);
      return Promise.resolve(() => {
        const at = closeListeners.indexOf(handler);
        if (at >= 0) closeListeners.splice(at, 1);
      });
    },
    destroy: async () => tell({ op: 'destroy' }),
    setFullscreen: async (on) => tell({ op: 'fullscreen', on: Boolean(on) }),
  });
  const currentWebview = Object.freeze({
    setZoom: async (factor) => tell({ op: 'zoom', factor: Number(factor) }),
  });

  Object.defineProperty(window, '__SHELL__', {
    value: Object.freeze({
      core: Object.freeze({ invoke }),
      window: Object.freeze({ getCurrent: () => currentWindow }),
      webview: Object.freeze({ getCurrent: () => currentWebview }),
      app: Object.freeze({ getVersion: async () => version }),
      audio: Object.freeze({
        heardAt: (frame, rate) => (typeof heardAt === 'function' ? heardAt(Number(frame), Number(rate)) : null),
      }),
      site,
    }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
}
