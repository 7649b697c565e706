// desktop.js against a fake page API that records every command call.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

const calls = [];
let answer = () => null;
const closeListeners = [];
let destroyed = 0;

globalThis.__SHELL__ = {
  core: {
    invoke: async (command, payload, options) => {
      calls.push({ command, payload, options });
      return answer(command, payload, options);
    },
  },
  window: {
    getCurrent: () => ({
      onCloseRequested: (handler) => closeListeners.push(handler),
      destroy: async () => {
        destroyed += 1;
      },
    }),
  },
};
const { desktop, DesktopFile } = await import('../../page/desktop.js');

const blob = (text) => new Blob([new TextEncoder().encode(text)]);
const decoded = (bytes) => new TextDecoder().decode(bytes);

beforeEach(() => {
  calls.length = 0;
  answer = () => null;
});

describe('desktop in a plain browser', () => {
  test('is null without the page API or without its core part', async () => {
    const saved = globalThis.__SHELL__;
    try {
      delete globalThis.__SHELL__;
      assert.equal((await import('../../page/desktop.js?absent')).desktop, null);
      globalThis.__SHELL__ = { window: {} };
      assert.equal((await import('../../page/desktop.js?coreless')).desktop, null);
    } finally {
      globalThis.__SHELL__ = saved;
    }
  });

  test('loading it adds no global names', async () => {
    const before = Object.getOwnPropertyNames(globalThis);
    await import('../../page/desktop.js?globals');
    assert.deepEqual(Object.getOwnPropertyNames(globalThis), before);
  });
});

describe('commands with JSON arguments', () => {
  const cases = [
    ['navigationRead', [], 'navigation_settings_read', undefined],
    ['navigationWrite', [{ a: 1 }], 'navigation_settings_write', { data: { a: 1 } }],
    ['pickFolder', ['Choose'], 'pick_folder', { title: 'Choose' }],
    ['pickFolder', [], 'pick_folder', {}],
    ['pickSavePath', ['a.wav', 'WAV', ['wav']], 'pick_save_path',
      { suggested: 'a.wav', filterName: 'WAV', extensions: ['wav'] }],
    ['pickOpenFile', ['Projects', ['corvessa']], 'pick_open_file',
      { filterName: 'Projects', extensions: ['corvessa'] }],
    ['pickFolder', [undefined, { kind: 'music' }], 'pick_folder', { kind: 'music' }],
    ['pickSavePath', ['a.wav', 'WAV', ['wav'], { kind: 'exports', folder: '/p' }], 'pick_save_path',
      { suggested: 'a.wav', filterName: 'WAV', extensions: ['wav'], kind: 'exports', folder: '/p' }],
    ['pickOpenFile', ['Projects', ['corvessa'], { kind: 'projects' }], 'pick_open_file',
      { filterName: 'Projects', extensions: ['corvessa'], kind: 'projects' }],
    ['pickOpenFiles', ['Audio files', ['wav', 'mp3'], { kind: 'songs' }], 'pick_open_files',
      { filterName: 'Audio files', extensions: ['wav', 'mp3'], kind: 'songs' }],
    ['scanFolder', ['/m'], 'scan_folder', { path: '/m' }],
    ['readFile', ['/m/a.wav'], 'read_file', { path: '/m/a.wav' }],
    ['readFile', ['/m/a.wav', 0, 4096], 'read_file', { path: '/m/a.wav', offset: 0, length: 4096 }],
    ['readText', ['/m/a.txt'], 'read_text', { path: '/m/a.txt' }],
    ['fileInfo', ['/m/a.wav'], 'file_info', { path: '/m/a.wav' }],
    ['startupFile', [], 'startup_file', undefined],
    ['revealInFolder', ['/m/a.wav'], 'reveal_in_folder', { path: '/m/a.wav' }],
    ['copyInto', ['/m/a.wav', '/p'], 'copy_into', { from: '/m/a.wav', dir: '/p' }],
    ['resourceText', ['LICENSE.txt'], 'resource_text', { name: 'LICENSE.txt' }],
    ['openLink', ['manual'], 'open_link', { which: 'manual' }],
    ['addons.install', ['stems'], 'addons_install', { kind: 'stems' }],
    ['addons.remove', [], 'addons_remove', undefined],
    ['stems.status', [], 'stems_status', undefined],
    ['stems.lookup', ['ab12', 'four', 'Song', 'flac'], 'stems_lookup',
      { digest: 'ab12', mode: 'four', name: 'Song', format: 'flac' }],
    ['stems.job', ['j1'], 'stems_job', { id: 'j1' }],
    ['voice.status', [], 'voice_status', undefined],
    ['voice.models', [], 'voice_models', undefined],
    ['voice.addModel', ['/v/a.pth', undefined, 'Alto'], 'voice_add_model',
      { pth: '/v/a.pth', name: 'Alto' }],
    ['voice.progress', [], 'voice_progress', undefined],
  ];
  for (const [method, params, command, sent] of cases) {
    test(`${method}(${params.map((p) => JSON.stringify(p)).join(', ')}) calls ${command}`, async () => {
      answer = () => 'answered';
      const fn = method.split('.').reduce((o, k) => o[k], desktop);
      assert.equal(await fn(...params), 'answered');
      assert.equal(calls.length, 1);
      assert.equal(calls[0].command, command);
      assert.deepEqual(calls[0].payload, sent);
      if (sent) assert.ok(Object.values(calls[0].payload).every((v) => v !== undefined));
    });
  }

  test('a failure string reaches the caller unchanged', async () => {
    answer = () => {
      throw 'Could not read /m/a.wav: gone';
    };
    await assert.rejects(desktop.readFile('/m/a.wav'), (e) => e === 'Could not read /m/a.wav: gone');
  });
});

describe('commands with a body and headers', () => {
  const opts = { name: 'Lead & Co/2%', folder: '/Stems/Été' };
  const cases = [
    ['saveFile', ['/p/Ünï & 50%.corvessa', blob('data')], 'save_file',
      { path: '%2Fp%2F%C3%9Cn%C3%AF%20%26%2050%25.corvessa' }],
    ['stems.separate', [blob('data'), 'four', 'Ça/va'], 'stems_separate',
      { mode: 'four', name: '%C3%87a%2Fva', format: 'wav', fresh: '0' }],
    ['stems.separate', [blob('data'), 'two', 'x', 'mp3', true], 'stems_separate',
      { mode: 'two', name: 'x', format: 'mp3', fresh: '1' }],
    ['voice.convert', [blob('data'), { model: 'My Voice', pitch: -2, indexRate: 0.75, protect: 0.33, ...opts }],
      'voice_convert',
      { model: 'My%20Voice', pitch: '-2', index_rate: '0.75', protect: '0.33',
        name: 'Lead%20%26%20Co%2F2%25', folder: '%2FStems%2F%C3%89t%C3%A9' }],
    ['voice.convert', [blob('data'), { model: 'm', pitch: 0, indexRate: 1, protect: 0.5, name: 'n' }],
      'voice_convert',
      { model: 'm', pitch: '0', index_rate: '1', protect: '0.5', name: 'n', folder: '' }],
    ['voice.autotune', [blob('data'), { key: 9, scale: 'minor', speed: 0.2, smooth: 0.4, polish: true, label: 'Tuned A', ...opts }],
      'voice_autotune',
      { key: '9', scale: 'minor', speed: '0.2', smooth: '0.4', polish: '1', label: 'Tuned%20A',
        name: 'Lead%20%26%20Co%2F2%25', folder: '%2FStems%2F%C3%89t%C3%A9' }],
    ['voice.autotune', [blob('data'), { key: 0, scale: 'major', speed: 1, smooth: 0, label: 'L', name: 'n' }],
      'voice_autotune',
      { key: '0', scale: 'major', speed: '1', smooth: '0', polish: '0', label: 'L', name: 'n', folder: '' }],
    ['voice.autotune', [blob('data'), { key: 0, scale: 'major', speed: 1, label: 'L', name: 'n' }],
      'voice_autotune',
      { key: '0', scale: 'major', speed: '1', smooth: '0', polish: '0', label: 'L', name: 'n', folder: '' }],
    ['voice.harmony', [blob('data'), { key: 2, scale: 'major', voices: [3, -4, 7], looseness: 0.1, ...opts }],
      'voice_harmony',
      { key: '2', scale: 'major', voices: '3,-4,7', looseness: '0.1',
        name: 'Lead%20%26%20Co%2F2%25', folder: '%2FStems%2F%C3%89t%C3%A9' }],
    ['voice.tool', [blob('data'), { tool: 'clean' }], 'voice_tool',
      { tool: 'clean', args: '[]', mode: 'file', name: 'vocal', suffix: 'clean', folder: '' }],
    ['voice.tool', [blob('data'), { tool: 'notes', args: ['--x', 1], mode: 'edit', name: 'Vox 1', suffix: 'fixed ✓', folder: '/f' }],
      'voice_tool',
      { tool: 'notes', args: '["--x",1]', mode: 'edit', name: 'Vox%201', suffix: 'fixed%20%E2%9C%93', folder: '%2Ff' }],
  ];
  for (const [method, params, command, headers] of cases) {
    test(`${method} sends ${command} with ${JSON.stringify(headers)}`, async () => {
      const fn = method.split('.').reduce((o, k) => o[k], desktop);
      await fn(...params);
      assert.equal(calls.length, 1);
      assert.equal(calls[0].command, command);
      assert.ok(calls[0].payload instanceof Uint8Array);
      assert.equal(decoded(calls[0].payload), 'data');
      assert.deepEqual(calls[0].options, { headers });
    });
  }

  test('every encoded header decodes back to the original text', async () => {
    const name = 'R&B / 100% — Ünïcødé ?#+';
    await desktop.stems.separate(blob(''), 'four', name);
    assert.equal(decodeURIComponent(calls[0].options.headers.name), name);
  });
});

describe('byte answers and the stems group', () => {
  test('file answers a Blob of the answered bytes', async () => {
    answer = () => new TextEncoder().encode('stem').buffer;
    const result = await desktop.stems.file('j1', 'vocals');
    assert.ok(result instanceof Blob);
    assert.equal(await result.text(), 'stem');
    assert.deepEqual(calls[0], { command: 'stems_file', payload: { id: 'j1', stem: 'vocals' }, options: undefined });
  });

  test('byPath answers a Blob, and null when the command fails', async () => {
    answer = () => new TextEncoder().encode('wave').buffer;
    assert.equal(await (await desktop.stems.byPath('/s/v.wav')).text(), 'wave');
    assert.deepEqual(calls[0].payload, { path: '/s/v.wav' });
    answer = () => {
      throw 'Could not read';
    };
    assert.equal(await desktop.stems.byPath('/s/v.wav'), null);
  });

  test('saveMedia asks for the path, then saves the bytes there and answers the path', async () => {
    answer = (command) => (command === 'media_path' ? '/M/Corvessa Stems/Take (2).wav' : null);
    assert.equal(await desktop.stems.saveMedia('recordings', 'Take', blob('pcm')), '/M/Corvessa Stems/Take (2).wav');
    assert.deepEqual(calls.map((c) => c.command), ['media_path', 'save_file']);
    assert.deepEqual(calls[0].payload, { kind: 'recordings', name: 'Take' });
    assert.equal(decoded(calls[1].payload), 'pcm');
    assert.deepEqual(calls[1].options, { headers: { path: '%2FM%2FCorvessa%20Stems%2FTake%20(2).wav' } });
  });

  test('saveMedia stops at a failing media_path', async () => {
    answer = () => {
      throw 'No Music folder';
    };
    await assert.rejects(desktop.stems.saveMedia('bounces', 'B', blob('')), (e) => e === 'No Music folder');
    assert.deepEqual(calls.map((c) => c.command), ['media_path']);
  });
});

describe('path helpers', () => {
  const cases = [
    ['dirname', ['C:\\Songs\\a.wav'], 'C:\\Songs'],
    ['dirname', ['/Users/me/a.wav'], '/Users/me'],
    ['dirname', ['/Users/me/'], '/Users/me'],
    ['dirname', ['/Music'], ''],
    ['dirname', ['a.wav'], 'a.wav'],
    ['dirname', ['C:\\x/y.wav'], 'C:\\x'],
    ['join', ['C:\\Songs', 'b.wav'], 'C:\\Songs\\b.wav'],
    ['join', ['/Users/me/Music', 'b.wav'], '/Users/me/Music/b.wav'],
    ['join', ['/Users/me/', 'b.wav'], '/Users/me//b.wav'],
    ['basename', ['/Users/me/Music/'], 'Music'],
    ['basename', ['C:\\Songs\\a.wav'], 'a.wav'],
    ['basename', ['a.wav'], 'a.wav'],
    ['basename', [''], ''],
    ['basename', ['//'], '//'],
  ];
  for (const [fn, params, expected] of cases) {
    test(`${fn}(${params.map((p) => JSON.stringify(p)).join(', ')}) is ${JSON.stringify(expected)}`, () => {
      assert.equal(desktop[fn](...params), expected);
    });
  }
});

describe('close guard', () => {
  const closeEvent = () => {
    const event = { prevented: false, preventDefault: () => { event.prevented = true; } };
    return event;
  };

  test('without changes it lets the close go on', async () => {
    closeListeners.length = 0;
    destroyed = 0;
    desktop.onClose(() => false, async () => assert.fail('asked'));
    const event = closeEvent();
    await closeListeners[0](event);
    assert.equal(event.prevented, false);
    assert.equal(destroyed, 0);
  });

  test('with changes it cancels before waiting, then destroys only when the answer is yes', async () => {
    for (const [yes, destroys] of [[false, 0], [true, 1]]) {
      closeListeners.length = 0;
      destroyed = 0;
      let release;
      desktop.onClose(() => true, () => new Promise((resolve) => { release = () => resolve(yes); }));
      const event = closeEvent();
      const handled = closeListeners[0](event);
      assert.equal(event.prevented, true, 'cancelled before the question is answered');
      release();
      await handled;
      assert.equal(destroyed, destroys);
    }
  });

  test('does nothing when the page API has no current window', async () => {
    const saved = globalThis.__SHELL__;
    try {
      globalThis.__SHELL__ = { core: { invoke: async () => null } };
      const { desktop: windowless } = await import('../../page/desktop.js?windowless');
      assert.equal(windowless.onClose(() => true, async () => true), undefined);
    } finally {
      globalThis.__SHELL__ = saved;
    }
  });
});

describe('DesktopFile', () => {
  test('holds what the scan gave and reads its bytes only when asked, through read_file', async () => {
    const file = new DesktopFile('/Music/a b.wav', 'a b.wav', 3, 1700000000000);
    assert.deepEqual({ ...file }, { path: '/Music/a b.wav', name: 'a b.wav', size: 3, lastModified: 1700000000000 });
    assert.equal(calls.length, 0);
    answer = () => new Uint8Array([7, 8, 9]).buffer;
    assert.deepEqual(new Uint8Array(await file.arrayBuffer()), new Uint8Array([7, 8, 9]));
    assert.deepEqual(calls.map((c) => [c.command, c.payload]), [['read_file', { path: '/Music/a b.wav' }]]);
  });

  test('a read failure is the host message', async () => {
    answer = () => {
      throw 'Could not read /gone.wav: No such file or directory';
    };
    await assert.rejects(new DesktopFile('/gone.wav', 'gone.wav', 1, 0).arrayBuffer(),
      (e) => e === 'Could not read /gone.wav: No such file or directory');
  });
});
