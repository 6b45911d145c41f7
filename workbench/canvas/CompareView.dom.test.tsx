import { expect, test } from 'vitest';
import { i18n } from '../../kit';
import { render } from '../../test-support/mount';
import { heldAsIs } from '../held';
import { CompareView } from './CompareView';

i18n.setLang('en');

// The no-change chip follows the options alone, so it already shows in the empty stage before any image.
test.each([
  [false, true, true],
  [true, true, true],
  [false, false, false],
  [true, false, false],
])('with a file %s and no change %s the chip shows: %s', (hasFile, noChange, shown) => {
  const view = render(
    <CompareView hasFile={hasFile} source={hasFile ? heldAsIs(new Blob(['in'])) : null} sourceFailed={false} after={null} split={50} onSplit={() => {}} noChange={noChange} onChooseFiles={() => {}} />,
  );
  const chip = [...view.container.querySelectorAll('.compare-chip')].find((el) => el.textContent === i18n.t('canvas.noopHint'));
  expect(chip !== undefined).toBe(shown);
});
