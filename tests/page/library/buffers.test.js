import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installPageFakes, toneBuffer } from '../support/audio-fakes.js';
import { reversedBuffer } from '../../../page/app/library/buffers.js';

installPageFakes();

test('the reversed copy plays every channel backwards and is kept while the buffer matches', () => {
  const src = { buffer: toneBuffer(0.01) };
  src.buffer.getChannelData(1).fill(0.25, 0, 10);
  const reversed = reversedBuffer(src);
  assert.equal(reversed.length, src.buffer.length);
  assert.equal(reversed.numberOfChannels, 2);
  assert.equal(reversed.sampleRate, src.buffer.sampleRate);
  for (let c = 0; c < 2; c++)
    assert.deepEqual(Array.from(reversed.getChannelData(c)), Array.from(src.buffer.getChannelData(c)).reverse());
  assert.equal(reversedBuffer(src), reversed);
  src.buffer = toneBuffer(0.02); // decoded again at another length
  const remade = reversedBuffer(src);
  assert.notEqual(remade, reversed);
  assert.equal(remade.length, src.buffer.length);
});
