import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { fillHooks, hooks } from '../../page/app/hooks.js';
import { runLoadTimeSteps, runStartSequence } from '../../page/app/chrome/startup.js';

const log = [];
const record = (name) => (...args) => { log.push(args.length ? [name, ...args] : [name]); };
const settle = () => new Promise((resolve) => setImmediate(resolve));

let answerRecovery;
beforeEach(() => {
  log.length = 0;
  const names = ['renderHeaders', 'renderProps', 'updateScrollExtent', 'setDirty', 'renderMasterControls', 'updateReopenButton', 'frame', 'openProjectPath'];
  fillHooks(Object.fromEntries(names.map((n) => [n, record(n)])));
  fillHooks({
    offerRecovery: (followUp) => { log.push(['offerRecovery']); answerRecovery = followUp; },
    okToLeave: async (reason) => { log.push(['okToLeave', reason]); return true; },
  });
});

const fakeDesktop = (answer) => ({
  startupFile: () => { log.push(['startupFile']); return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer); },
});

test('the start sequence runs in order and asks for the start-up file only after recovery', async () => {
  const frames = [];
  runStartSequence(fakeDesktop('/songs/mix.corvessa'), (fn) => frames.push(fn));
  await settle();
  assert.deepEqual(log, [['renderHeaders'], ['renderProps'], ['updateScrollExtent'], ['setDirty', false],
    ['renderMasterControls'], ['updateReopenButton'], ['offerRecovery']]);
  assert.equal(frames.length, 1);
  frames[0](16);
  assert.deepEqual(log.at(-1), ['frame', 16]);
  answerRecovery();
  await settle();
  assert.deepEqual(log.slice(-3), [['startupFile'], ['okToLeave', 'opening another project'], ['openProjectPath', '/songs/mix.corvessa']]);
});

test('no start-up file in a browser, on no answer, on a failure, or when leaving is refused', async () => {
  const cases = [[null, 0], [fakeDesktop(null), 1], [fakeDesktop(new Error('host down')), 1]];
  for (const [desktop, asked] of cases) {
    log.length = 0;
    runStartSequence(desktop, () => {});
    answerRecovery();
    await settle();
    assert.equal(log.filter(([n]) => n === 'startupFile').length, asked);
    assert.equal(log.some(([n]) => n === 'openProjectPath'), false);
  }
  fillHooks({ okToLeave: async () => false });
  runStartSequence(fakeDesktop('/a.corvessa'), () => {});
  answerRecovery();
  await settle();
  assert.equal(log.some(([n]) => n === 'openProjectPath'), false);
});

test('an unfilled recovery has nothing to ask, so the follow-up runs at once', async () => {
  fillHooks({ offerRecovery: (followUp) => followUp() });
  runStartSequence(fakeDesktop(null), () => {});
  await settle();
  assert.deepEqual(log.at(-1), ['startupFile']);
});

test('the load-time steps run in their order', () => {
  const order = ['readNavigationSettings', 'startStretchWorker', 'installCloseGuard', 'buildShortcuts',
    'requestHostNavigationSettings', 'wireControls', 'restoreTextSize', 'scheduleUpdateCheck', 'buildMenuBar',
    'installKeyRouting', 'restoreLayout', 'readRecordingOptions', 'connectStoredMidi'];
  fillHooks(Object.fromEntries(order.map((n) => [n, record(n)])));
  runLoadTimeSteps();
  assert.deepEqual(log.map(([n]) => n), order);
  for (const name of order) hooks[name] = () => {};
});
