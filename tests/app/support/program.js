// Starting the real program with a test script injected into its page: every message the script
// posts to "testReport" arrives as one JSON line, and `next(key)` waits for the first report
// holding that key, until no report can come any more (the program and its helpers are gone).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readlinkSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const PROGRAM = join(ROOT, 'build', 'sonavell');
const CLOSE = join(ROOT, 'tests', 'app', 'close_window.py');
// How long a report may take: under heavy load the program alone can take a minute to start.
const REPORT_WAIT_MS = 120000;

// The environment the program runs in: `home` becomes HOME and holds the XDG folders.
export function programEnv(home) {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    // WebKit's helper processes outlive the program by a moment and would still be writing
    // their shader cache while the test removes its home.
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
}

// The processes running in each test home, ended before their home is removed.
const runningIn = new Map();

function ended({ child, signal }) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const exit = new Promise((resolve) => child.once('exit', resolve));
  child.kill(signal);
  return exit;
}

// Ends `child` with `signal` before the test home it works in is removed.
export function endBeforeHome(home, child, signal = 'SIGKILL') {
  runningIn.get(home)?.push({ child, signal });
}

// The processes working in `folder`: the program's web view helpers outlive it for a moment and
// go on writing there.
function workingIn(folder) {
  return readdirSync('/proc').filter((pid) => /^\d+$/.test(pid)).filter((pid) => {
    try {
      const cwd = readlinkSync(`/proc/${pid}/cwd`);
      return cwd === folder || cwd.startsWith(`${folder}/`);
    } catch {
      return false; // gone, or not ours to read
    }
  });
}

async function endAllIn(folder) {
  for (;;) {
    const pids = workingIn(folder);
    if (pids.length === 0) return;
    for (const pid of pids) {
      try {
        process.kill(Number(pid), 'SIGKILL');
      } catch {
        // already gone
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// A fresh home for one test, removed after it. What runs in it is ended first, the program's
// helper processes too: hooks run in the order they were added, so a test's own kill would come
// after the removal, and a process still writing there makes the removal fail.
export function testHome(t, prefix) {
  const home = realpathSync(mkdtempSync(join(tmpdir(), prefix)));
  runningIn.set(home, []);
  t.after(async () => {
    await Promise.all(runningIn.get(home).map(ended));
    runningIn.delete(home);
    await endAllIn(home);
    rmSync(home, { recursive: true, force: true });
  });
  return home;
}

// Starts the program in `programEnv(home)` with `extraEnv`; `probe` is the test script's source.
// `program` is another copy of the executable, for tests that give it a resource folder of its
// own.
export function launchProgram(home, args, probe, extraEnv = {}, program = PROGRAM) {
  const probeFile = join(home, 'probe.js');
  writeFileSync(probeFile, probe);
  const env = { ...programEnv(home), ...extraEnv, SONAVELL_TEST_SCRIPT: probeFile };
  const child = spawn(program, args, { cwd: home, env, stdio: ['ignore', 'pipe', 'inherit'] });
  endBeforeHome(home, child);
  const reports = [];
  // What came, in order, for the message of a report that did not.
  const received = [];
  const waiters = [];
  let silent = false;
  const wake = () => {
    for (const w of waiters.splice(0)) w();
  };
  const lines = createInterface({ input: child.stdout });
  lines.on('line', (line) => {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      return;
    }
    reports.push(message);
    received.push(Object.entries(message).map(([k, v]) => (typeof v === 'string' && v.length < 80 ? `${k} ${v}` : k)).join('+'));
    wake();
  });
  lines.on('close', () => {
    silent = true;
    wake();
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const next = async (key, ms = REPORT_WAIT_MS) => {
    const deadline = Date.now() + ms;
    for (;;) {
      const found = reports.find((r) => key in r);
      if (found) {
        reports.splice(reports.indexOf(found), 1);
        return found;
      }
      const so = `reports so far: ${received.join(', ') || 'none'}`;
      if (silent) throw new Error(`no ${key} report: the program has ended (${so})`);
      if (Date.now() > deadline) throw new Error(`no ${key} report (${so})`);
      await new Promise((resolve) => {
        waiters.push(resolve);
        setTimeout(resolve, 200);
      });
    }
  };
  // For a page that reports its steps in order as { step: { [key]: value } }: the value of the
  // next step, which must be `key`; an error step or the program's end fails the test.
  const step = async (key, ms) => {
    const message = await Promise.race([
      next('step', ms).then((m) => m.step),
      exited.then((status) => ({ error: `the program ended (${JSON.stringify(status)})` })),
    ]);
    assert.equal(message.error, undefined);
    assert.ok(key in message, `${key}: ${JSON.stringify(message)}`);
    return message[key];
  };
  const close = () => spawnSync('/usr/bin/python3', [CLOSE, 'Sonavell'], { env }).status;
  return { child, env, next, step, exited, close };
}

// A test script that runs `body` as a module of the page once it has loaded (user scripts
// themselves cannot import the page's modules). `report(message)` is defined for it.
export function pageModuleScript(body) {
  const module = `const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));\n${body}`;
  return `addEventListener('load', () => {
  const script = document.createElement('script');
  script.type = 'module';
  script.textContent = ${JSON.stringify(module)};
  document.head.append(script);
});`;
}

// Starts the program in a test home and answers what `body` (the text of an async function's
// body, run as a page module with the functions of `helpers` defined by their names) answers;
// throws what it threw.
export async function answerInPage(t, homePrefix, helpers, body) {
  const home = testHome(t, homePrefix);
  const definitions = Object.entries(helpers).map(([name, helper]) => `const ${name} = ${helper};`).join('\n');
  const run = launchProgram(home, [], pageModuleScript(`${definitions}
try {
  report({ answer: await (async () => { ${body} })() });
} catch (error) {
  report({ answer: null, failure: String(error) + ' ' + error?.stack });
}`));
  t.after(() => run.child.kill('SIGKILL'));
  const { answer, failure } = await run.next('answer');
  if (failure) throw new Error(failure);
  return answer;
}
