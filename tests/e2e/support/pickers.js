// In-memory stand-ins for the browser's save, open and folder pickers, installed before the
// page loads: `window.pickedFiles` holds every written file's bytes by name, `window.removed` the names removed again; `window.failWrites` makes writes fail with
// that message.
function fakePickers({ refuseWrites = false, openPicker = true } = {}) {
  window.pickedFiles = {};
  window.removed = [];
  window.pickerCalls = [];
  const handleFor = (name) => ({
    name,
    createWritable: async () => {
      if (window.refuseWrites) throw new DOMException('not allowed', 'NotAllowedError');
      const parts = [];
      return {
        write: async (blob) => {
          if (window.failWrites) throw new Error(window.failWrites);
          parts.push(blob instanceof Blob ? new Uint8Array(await blob.arrayBuffer()) : blob.slice());
        },
        close: async () => { window.pickedFiles[name] = new Uint8Array(await new Blob(parts).arrayBuffer()); },
        abort: async () => {},
      };
    },
    remove: async () => window.removed.push(name),
    getFile: async () => new File([window.pickedFiles[name]], name),
  });
  window.refuseWrites = refuseWrites;
  // A written file's bytes as base64, the quick way to hand megabytes to the test.
  window.pickedBase64 = (name) => {
    const bytes = window.pickedFiles[name];
    let text = '';
    for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
    return btoa(text);
  };
  window.showSaveFilePicker = async (options) => {
    window.pickerCalls.push(['save', options.suggestedName, options.id, options.types]);
    return handleFor(window.nextSaveName ?? options.suggestedName);
  };
  // A folder of the same in-memory files: files that do not exist yet are created on request.
  window.showDirectoryPicker = async (options) => {
    window.pickerCalls.push(['folder', options.id, options.mode]);
    return {
      name: 'Picked',
      getFileHandle: async (name, { create = false } = {}) => {
        if (!create && !(name in window.pickedFiles)) throw new DOMException('no such file', 'NotFoundError');
        return handleFor(name);
      },
    };
  };
  if (openPicker) {
    window.showOpenFilePicker = async (options) => {
      window.pickerCalls.push(['open', options.id]);
      return [handleFor(window.nextOpenName)];
    };
  } else {
    window.showOpenFilePicker = undefined;
  }
}

export const pickerScript = (options = {}) => ({ content: `(${fakePickers})(${JSON.stringify(options)})` });

// The bytes of a file written through the fake pickers.
export async function pickedFile(page, name) {
  return Buffer.from(await page.evaluate((n) => window.pickedBase64(n), name), 'base64');
}
