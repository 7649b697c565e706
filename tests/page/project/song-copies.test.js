// Song copies beside the project: the project folder of a chosen path, which songs are offered,
// and the texts of the questions and messages.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  copyFailures, copyingStatus, folderQuestion, hasCopy, newSongCandidates, newSongsQuestion,
  numberedProjectPath, projectPlace, usedSongIds, withoutExtension,
} from '../../../page/app/project/copy-rules.js';

test('the project folder is a new folder named like the project, unless the chosen one already is', () => {
  const cases = [
    ['/home/u/Sets/My Mix.corvessa', { name: 'My Mix', folder: '/home/u/Sets/My Mix', isNew: true, movedPath: '/home/u/Sets/My Mix/My Mix.corvessa' }],
    ['/home/u/My Mix/My Mix.corvessa', { name: 'My Mix', folder: '/home/u/My Mix', isNew: false, movedPath: '/home/u/My Mix/My Mix.corvessa' }],
    ['/home/u/MY MIX/My Mix.CORVESSA', { name: 'My Mix', folder: '/home/u/MY MIX', isNew: false, movedPath: '/home/u/MY MIX/My Mix.CORVESSA' }],
    ['/home/u/Mix.corvessa.bak', { name: 'Mix.corvessa.bak', folder: '/home/u/Mix.corvessa.bak', isNew: true, movedPath: '/home/u/Mix.corvessa.bak/Mix.corvessa.bak' }],
    ['/Mix.corvessa', { name: 'Mix', folder: '/Mix', isNew: true, movedPath: '/Mix/Mix.corvessa' }],
    ['C:\\Music\\Live.corvessa', { name: 'Live', folder: 'C:\\Music\\Live', isNew: true, movedPath: 'C:\\Music\\Live\\Live.corvessa' }],
  ];
  for (const [chosen, place] of cases) assert.deepEqual(projectPlace(chosen), place, chosen);
});

test('keeping both names the project with the number before its extension', () => {
  assert.equal(numberedProjectPath('/s/My Mix/My Mix.corvessa', 1), '/s/My Mix/My Mix (1).corvessa');
  assert.equal(numberedProjectPath('/s/My Mix/My Mix.Corvessa', 3), '/s/My Mix/My Mix (3).corvessa');
});

test('the songs are the distinct source ids of all clips, in clip order', () => {
  const clips = [{ sourceId: 'b' }, { sourceId: 'a' }, { sourceId: 'b' }, { sourceId: 'gone' }];
  assert.deepEqual(usedSongIds(clips), ['b', 'a', 'gone']);
  assert.deepEqual(usedSongIds([]), []);
});

test('new songs are found songs on disk outside the project folder that were not declined', () => {
  const song = (id, path, extra = {}) => ({ src: { id, ...extra }, path });
  const songs = [
    song('elsewhere', '/music/a.wav'),
    song('copy', '/sets/Mix/b.wav'),
    song('copy, other case', '/Sets/MIX/c.wav'),
    song('placeholder', '/music/d.wav', { missing: true }),
    song('recording', null),
    song('declined', '/music/e.wav'),
    song('subfolder', '/sets/Mix/stems/f.wav'),
  ];
  const offered = newSongCandidates(songs, '/sets/Mix', new Set(['declined'])).map(({ src }) => src.id);
  assert.deepEqual(offered, ['elsewhere', 'subfolder']);
});

test('a copy counts only when both look-ups answer with equal sizes', () => {
  const cases = [
    [{ size: 10 }, { size: 10 }, true],
    [{ size: 10 }, { size: 11 }, false],
    [null, { size: 10 }, false],
    [{ size: 10 }, null, false],
    [null, null, false],
  ];
  for (const [copy, own, expected] of cases) assert.equal(hasCopy(copy, own), expected, JSON.stringify([copy, own]));
});

test('the project-folder question counts song files', () => {
  const three = folderQuestion(3, '/s/My Mix');
  assert.deepEqual(three, {
    title: 'Save the songs with the project?',
    text: 'Make a folder for this project and put the project and copies of its 3 song files (including ones on muted tracks) ' +
      'in it: /s/My Mix. Then everything stays together, and it still opens if the originals are moved.',
    yes: 'Make a project folder with the songs',
    no: 'No, just the project',
  });
  assert.match(folderQuestion(1, '/s').text, /copies of its 1 song file \(including/);
});

test('the new-songs question names six songs without extensions and counts the rest', () => {
  const cases = [
    [['Intro.wav'], 'Add the new song to the project folder?',
      "This song isn't in the project folder yet: \u201cIntro\u201d. Copy it into /p?", 'Add it to the folder'],
    [['a.mp3', 'b.flac'], 'Add the 2 new songs to the project folder?',
      "These songs aren't in the project folder yet: \u201ca\u201d, \u201cb\u201d. Copy them into /p?", 'Add them to the folder'],
    [['1.wav', '2.wav', '3.wav', '4.wav', '5.wav', '6.wav', '7.wav', '8.wav'], 'Add the 8 new songs to the project folder?',
      "These songs aren't in the project folder yet: \u201c1\u201d, \u201c2\u201d, \u201c3\u201d, \u201c4\u201d, \u201c5\u201d, \u201c6\u201d and 2 more. Copy them into /p?",
      'Add them to the folder'],
  ];
  for (const [names, title, text, yes] of cases) {
    assert.deepEqual(newSongsQuestion(names, '/p'), { title, text, yes, no: 'No, just save' });
  }
  assert.deepEqual(['Live.set.wav', '.hidden', 'README'].map(withoutExtension), ['Live.set', '.hidden', 'README']);
});

test('the copying progress and the failure count', () => {
  assert.equal(copyingStatus(2, 3), 'Copying songs to the project folder 2/3\u2026');
  assert.equal(copyFailures(1), "1 song couldn't be copied (missing or not on disk)");
  assert.equal(copyFailures(4), "4 songs couldn't be copied (missing or not on disk)");
});
