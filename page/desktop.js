// The page's door to the host: one method per host command, the path helpers and the window's
// close guard. Null in a plain browser, where every feature takes its browser road.

function createDesktop(shell) {
  if (!shell || !shell.core) return null;
  const invoke = shell.core.invoke;
  const enc = encodeURIComponent;
  const bytesOf = async (blob) => new Uint8Array(await blob.arrayBuffer());

  // Keys whose value is undefined are left out, so the host sees them as missing.
  const args = (record) =>
    Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined));
  const call = (command, record) => (record ? invoke(command, args(record)) : invoke(command));
  const send = async (command, blob, headers) => invoke(command, await bytesOf(blob), { headers });
  // Where a voice command saves its result: a file name and a folder ('' for the default one).
  const savedAs = (name, folder) => ({ name: enc(name), folder: enc(folder || '') });

  return {
    navigationRead: () => call('navigation_settings_read'),
    navigationWrite: (data) => call('navigation_settings_write', { data }),
    // `start` says where a dialog opens: { kind } of what is chosen ('projects', 'exports',
    // 'music', 'songs', 'voices'), which the host remembers a folder for, and the project's
    // `folder`.
    pickFolder: (title, { kind, folder } = {}) => call('pick_folder', { title, kind, folder }),
    pickSavePath: (suggested, filterName, extensions, { kind, folder } = {}) =>
      call('pick_save_path', { suggested, filterName, extensions, kind, folder }),
    pickOpenFile: (filterName, extensions, { kind, folder } = {}) =>
      call('pick_open_file', { filterName, extensions, kind, folder }),
    // The host's own command beside the 32: several files at once, a list of paths.
    pickOpenFiles: (filterName, extensions, { kind, folder } = {}) =>
      call('pick_open_files', { filterName, extensions, kind, folder }),
    scanFolder: (path) => call('scan_folder', { path }),
    // The whole file, or up to `length` bytes from `offset` (fewer where the file ends).
    readFile: (path, offset, length) => call('read_file', { path, offset, length }),
    readText: (path) => call('read_text', { path }),
    // The host's own audio decoding: a file or bytes at a sample rate, answered with an id and
    // its length, then taken in pieces read straight into `into`, one typed array per channel.
    // A file may be answered before it is decoded, unless `whole`.
    decodeAudio: (path, rate, whole = false) => call('decode_audio', { path, rate, whole }),
    decodeAudioBytes: (bytes, name, rate) =>
      invoke('decode_audio_bytes', new Uint8Array(bytes), { headers: { name: enc(name), rate: String(rate) } }),
    decodedPiece: (id, start, count, into) => invoke('decoded_audio_piece', { id, start, count }, { into }),
    dropDecoded: (id) => call('decoded_audio_drop', { id }),
    saveFile: (path, blob) => send('save_file', blob, { path: enc(path) }),
    // The host's own command beside the 32: a file written piece by piece, put in place by the
    // last piece (`last`), dropped by `cancelFilePieces`.
    saveFilePiece: (path, bytes, offset, last) =>
      invoke('save_file_piece', bytes, { headers: { path: enc(path), offset: String(offset), last: last ? '1' : '0' } }),
    cancelFilePieces: (path) => invoke('save_file_piece', new Uint8Array(0), { headers: { path: enc(path), cancel: '1' } }),
    // The host's own command for MP3 exports: the mix in pieces of planar floats, encoded into a
    // file beside `path` and measured; `headers` say which piece it is, or keep or cancel it.
    encodeMp3: (path, bytes, headers) => invoke('encode_mp3', bytes, { headers: { path: enc(path), ...headers } }),
    fileInfo: (path) => call('file_info', { path }),
    startupFile: () => call('startup_file'),
    revealInFolder: (path) => call('reveal_in_folder', { path }),
    copyInto: (from, dir) => call('copy_into', { from, dir }),
    resourceText: (name) => call('resource_text', { name }),
    openLink: (which) => call('open_link', { which }),
    setFullscreen: async (on) => shell.window?.getCurrent?.()?.setFullscreen?.(on),
    // The audio context time that was being heard when the captured frame stamped `frame` was
    // taken, or null where the platform does not know.
    heardAt: (frame, rate) => shell.audio?.heardAt?.(frame, rate) ?? null,

    addons: {
      install: (kind) => call('addons_install', { kind }),
      remove: () => call('addons_remove'),
    },

    stems: {
      status: () => call('stems_status'),
      separate: (blob, mode, name, format = 'wav', fresh = false) =>
        send('stems_separate', blob, { mode, name: enc(name), format, fresh: fresh ? '1' : '0' }),
      lookup: (digest, mode, name, format) => call('stems_lookup', { digest, mode, name, format }),
      job: (id) => call('stems_job', { id }),
      file: async (id, stem) => new Blob([await call('stems_file', { id, stem })]),
      byPath: async (path) => {
        try {
          return new Blob([await call('stem_by_path', { path })]);
        } catch {
          return null;
        }
      },
      saveMedia: async (kind, name, blob) => {
        const path = await call('media_path', { kind, name });
        await send('save_file', blob, { path: enc(path) });
        return path;
      },
    },

    voice: {
      status: () => call('voice_status'),
      models: () => call('voice_models'),
      addModel: (pth, index, name) => call('voice_add_model', { pth, index, name }),
      progress: () => call('voice_progress'),
      convert: (blob, opts) =>
        send('voice_convert', blob, {
          model: enc(opts.model),
          pitch: String(opts.pitch),
          index_rate: String(opts.indexRate),
          protect: String(opts.protect),
          ...savedAs(opts.name, opts.folder),
        }),
      autotune: (blob, opts) =>
        send('voice_autotune', blob, {
          key: String(opts.key),
          scale: opts.scale,
          speed: String(opts.speed),
          smooth: opts.smooth ? String(opts.smooth) : '0',
          polish: opts.polish ? '1' : '0',
          label: enc(opts.label),
          ...savedAs(opts.name, opts.folder),
        }),
      harmony: (blob, opts) =>
        send('voice_harmony', blob, {
          key: String(opts.key),
          scale: opts.scale,
          voices: opts.voices.join(','),
          looseness: String(opts.looseness),
          ...savedAs(opts.name, opts.folder),
        }),
      tool: (blob, opts) =>
        send('voice_tool', blob, {
          tool: opts.tool,
          args: JSON.stringify(opts.args || []),
          mode: opts.mode || 'file',
          ...savedAs(opts.name || 'vocal', opts.folder),
          suffix: enc(opts.suffix || 'clean'),
        }),
    },

    dirname: (p) => {
      const last = Math.max(p.lastIndexOf('/'), p.lastIndexOf('\\'));
      return last < 0 ? p : p.slice(0, last);
    },
    join: (dir, name) => dir + (dir.includes('\\') ? '\\' : '/') + name,
    basename: (p) => p.split(/[\\/]/).filter(Boolean).pop() ?? p,

    // The guard cancels before it waits for anything: the window is destroyed after the
    // listener unless the close was cancelled.
    onClose: (hasChanges, okToClose) => {
      const current = shell.window?.getCurrent?.();
      if (!current) return;
      current.onCloseRequested(async (event) => {
        if (!hasChanges()) return;
        event.preventDefault();
        if (await okToClose()) await current.destroy();
      });
    },
  };
}

export const desktop = createDesktop(globalThis.__SHELL__);

// A file on disk in the desktop program, read only when needed: a music folder can be huge.
// It is not a blob; code that needs one reads the bytes first.
export class DesktopFile {
  constructor(path, name, size, lastModified) {
    this.path = path;
    this.name = name;
    this.size = size;
    this.lastModified = lastModified;
  }

  arrayBuffer() {
    return desktop.readFile(this.path);
  }
}
