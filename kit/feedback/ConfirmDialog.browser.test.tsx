import { useState } from 'react';
import { beforeEach, describe, expect, test } from 'vitest';
import { userEvent } from 'vitest/browser';
import { mountRoot } from '../../test-support/mount';
import { dialogEventsDelivered, until } from '../../test-support/wait';
import { ConfirmDialog } from './ConfirmDialog';

const labels = { title: 'Delete recipe?', confirm: 'Delete', cancel: 'Cancel' };
let answers: string[];

function Page({ closeOnAnswer }: { closeOnAnswer: boolean }) {
  const [open, setOpen] = useState(false);
  const answer = (what: string) => {
    answers.push(what);
    if (closeOnAnswer) setOpen(false);
  };
  return (
    <>
      <button id="opener" onClick={() => setOpen(true)}>
        ask
      </button>
      <button id="behind" onClick={() => answers.push('behind')}>
        behind
      </button>
      <ConfirmDialog open={open} labels={labels} body="Recipe “a”." danger onConfirm={() => answer('confirm')} onCancel={() => answer('cancel')} />
    </>
  );
}

async function openFromButton(closeOnAnswer: boolean, strict: boolean) {
  mountRoot({ strict }).render(<Page closeOnAnswer={closeOnAnswer} />);
  await until(() => document.getElementById('opener') !== null, 'the opener');
  await userEvent.click(document.getElementById('opener')!);
  await until(() => document.querySelector('dialog')?.open === true, 'the dialog open');
  return document.querySelector('dialog')!;
}

const focusedText = () => document.activeElement?.textContent;

beforeEach(() => {
  answers = [];
});

// The page mounts under StrictMode in development, where every effect runs, is undone and runs again.
describe.each([{ strict: false }, { strict: true }])('StrictMode: $strict', ({ strict }) => {
  test('real keyboard: focus starts on cancel, Tab reaches confirm, Enter confirms, focus returns to the opener', async () => {
    const dialog = await openFromButton(true, strict);
    expect(dialog.matches(':modal')).toBe(true);
    expect(focusedText()).toBe('Cancel');
    await userEvent.keyboard('{Tab}');
    expect(focusedText()).toBe('Delete');
    await userEvent.keyboard('{Enter}');
    await until(() => document.querySelector('dialog') === null, 'the dialog gone');
    expect(answers).toEqual(['confirm']);
    expect(document.activeElement?.id).toBe('opener');
  });

  test('Escape pressed again and again while the owner keeps asking: onCancel each time, the dialog stays open', async () => {
    const dialog = await openFromButton(false, strict);
    await userEvent.keyboard('{Escape}');
    await userEvent.keyboard('{Escape}');
    // With the focus off the buttons, Escape arrives as the web view's own close request; repeated
    // without a click between, the web view closes the dialog whatever the page answers.
    await userEvent.click(dialog.querySelector('.qzk-dialog-title')!);
    for (let i = 0; i < 3; i++) await userEvent.keyboard('{Escape}');
    await dialogEventsDelivered();
    expect(answers).toEqual(['cancel', 'cancel', 'cancel', 'cancel', 'cancel']);
    expect(dialog.open).toBe(true);
    expect(dialog.matches(':modal')).toBe(true);
  });

  test.each([
    { closeOnAnswer: false, stays: true },
    { closeOnAnswer: true, stays: false },
  ])('a close by the web view itself is a cancel; the owner decides whether it stays (%o)', async ({ closeOnAnswer, stays }) => {
    const dialog = await openFromButton(closeOnAnswer, strict);
    dialog.close();
    await until(() => answers.length > 0, 'the answer');
    if (stays) await until(() => dialog.open, 'the dialog open again');
    else await until(() => document.querySelector('dialog') === null, 'the dialog gone');
    // Nothing further: no second answer, and a dialog that stays is still modal.
    await dialogEventsDelivered();
    expect(answers).toEqual(['cancel']);
    if (stays) expect(dialog.matches(':modal')).toBe(true);
  });

  test('the page behind is inert and a click on the backdrop does nothing', async () => {
    const dialog = await openFromButton(true, strict);
    const behind = document.getElementById('behind')!.getBoundingClientRect();
    const box = dialog.getBoundingClientRect();
    // Near the window corner: outside the dialog, on its backdrop.
    await userEvent.click(document.body, { position: { x: 2, y: 2 }, force: true });
    expect(behind.width).toBeGreaterThan(0);
    expect(box.width).toBeGreaterThan(0);
    expect(document.elementFromPoint(behind.x + 2, behind.y + 2)?.id).not.toBe('behind');
    expect(answers).toEqual([]);
    expect(dialog.open).toBe(true);
  });
});
