import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { view } from '../../../page/app/ui/view.js';
import { heightStep, wheelFactor } from '../../../page/app/timeline/wheel.js';
import { rangeThumb } from '../../../page/app/timeline/range-thumb.js';
import { sliderToZoom, trackHeightText, zoomPercentText, zoomToSlider } from '../../../page/app/timeline/nav-toolbar.js';
import { close } from '../support/close.js';

describe('wheel steps', () => {
  beforeEach(() => {
    view.wheelHeightPending = 1;
  });

  test('a notch is one step, touchpad deltas add up to the same, and one event never exceeds 1.15^1.5', () => {
    const cases = [
      // deltaY, deltaX, deltaMode, factor
      [100, 0, 0, 1 / 1.15], [-100, 0, 0, 1.15], [0, -100, 0, 1.15], [-3, 0, 1, 1.15 ** 0.99], [-1, 0, 2, 1.15 ** 1.5], [-5000, 0, 0, 1.15 ** 1.5],
    ];
    for (const [deltaY, deltaX, deltaMode, factor] of cases) close(wheelFactor({ deltaY, deltaX, deltaMode }, 1.15), factor);
    let product = 1;
    for (let i = 0; i < 50; i++) product *= wheelFactor({ deltaY: -2, deltaX: 0, deltaMode: 0 }, 1.15);
    close(product, 1.15);
  });

  test('height steps are saved up until the smallest track moves by a whole pixel', () => {
    const rows = [{ height: 48 }, { height: 200 }];
    const small = wheelFactor({ deltaY: -2, deltaX: 0, deltaMode: 0 }, 1.15);
    const results = [];
    for (let i = 0; i < 8; i++) results.push(heightStep(small, rows));
    const firstMove = results.findIndex((f) => f !== 1);
    // 48 × small^k − 48 first reaches 1 px at k = 8 (48 × 1.15^0.16 ≈ 49.08).
    assert.equal(firstMove, 7);
    close(results[7], small ** 8);
    assert.equal(view.wheelHeightPending, 1);
  });
});

describe('range scrollbar and toolbar values', () => {
  test('thumb size and place', () => {
    const cases = [
      // bar width, visible, content, scrollX, left, width
      [1000, 1000, 1000, 0, 0, 1000],
      [1000, 1000, 4000, 0, 0, 250],
      [1000, 1000, 4000, 3000, 750, 250],
      [1000, 1000, 100000, 49500, 484, 32],
    ];
    for (const [bar, visible, content, x, left, width] of cases) assert.deepEqual(rangeThumb(bar, visible, content, x), { left, width });
  });

  test('the zoom slider is logarithmic between the zoom limits', () => {
    close(sliderToZoom(0), 0.02);
    close(sliderToZoom(1000), 600);
    for (const ppb of [0.02, 1, 24, 600]) close(sliderToZoom(zoomToSlider(ppb)), ppb, ppb * 0.006);
    assert.deepEqual([zoomPercentText(24), zoomPercentText(2), zoomPercentText(1.2)], ['100%', '8.3%', '5.0%']);
  });

  test('track height readout', () => {
    assert.equal(trackHeightText([]), '—');
    assert.equal(trackHeightText([{}, { height: 104 }]), '104 px');
    assert.equal(trackHeightText([{}, { height: 80 }]), 'Mixed');
  });
});
