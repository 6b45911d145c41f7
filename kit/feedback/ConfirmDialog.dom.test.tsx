import { act, StrictMode, useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { mountRoot, type MountedRoot } from '../../test-support/mount';
import { ConfirmDialog, type ConfirmDialogProps } from './ConfirmDialog';

const labels = { title: 'Remove this image?', confirm: 'Remove', cancel: 'Cancel' };

let view: MountedRoot;
let opener: HTMLButtonElement;

beforeEach(() => {
  opener = document.createElement('button');
  opener.textContent = 'open';
  document.body.append(opener);
  view = mountRoot({ commit: 'act' });
});

afterEach(() => opener.remove());

/** An owner as the application has one: it mounts the dialog while it asks and closes it on an answer. */
function Owner(props: Partial<ConfirmDialogProps> & { answers: string[]; closeOnAnswer?: boolean }) {
  const [open, setOpen] = useState(true);
  const { answers, closeOnAnswer = true, ...rest } = props;
  const answer = (what: string) => {
    answers.push(what);
    if (closeOnAnswer) setOpen(false);
  };
  return (
    <ConfirmDialog
      open={open}
      labels={labels}
      onConfirm={() => answer('confirm')}
      onCancel={() => answer('cancel')}
      {...rest}
    />
  );
}

function show(props: Partial<ConfirmDialogProps> & { closeOnAnswer?: boolean } = {}) {
  const answers: string[] = [];
  opener.focus();
  view.render(
    <StrictMode>
      <Owner answers={answers} {...props} />
    </StrictMode>,
  );
  return answers;
}

const dialog = () => view.container.querySelector('dialog');
const buttons = () => [...view.container.querySelectorAll('.qzk-dialog-actions button')] as HTMLButtonElement[];
const press = (key: string) =>
  act(() => void document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })));

describe('confirm dialog', () => {
  test('closed: nothing is rendered', () => {
    view.render(<ConfirmDialog open={false} labels={labels} onConfirm={vi.fn()} onCancel={vi.fn()} />);
    expect(view.container.innerHTML).toBe('');
  });

  test('open: a labelled modal with title, body and the cancel button first and focused', () => {
    show({ body: <p>This removes "a{'{'}n{'}'}b".</p>, danger: true });
    const el = dialog()!;
    expect(el.className).toBe('qzk-dialog');
    expect(el.open).toBe(true);
    const title = el.querySelector('.qzk-dialog-title')!;
    expect(title.tagName).toBe('H2');
    expect(title.textContent).toBe('Remove this image?');
    expect(el.getAttribute('aria-labelledby')).toBe(title.id);
    const body = el.querySelector('.qzk-dialog-body')!;
    expect(body.textContent).toBe('This removes "a{n}b".');
    expect(el.getAttribute('aria-describedby')).toBe(body.id);
    expect(buttons().map((b) => `${b.className}|${b.textContent}`)).toEqual([
      'qzk-btn qzk-btn-ghost|Cancel',
      'qzk-btn qzk-btn-danger|Remove',
    ]);
    expect(document.activeElement).toBe(buttons()[0]);
  });

  test('without a body there is no body block and no description; not danger gives the primary button', () => {
    show();
    expect(view.container.querySelector('.qzk-dialog-body')).toBeNull();
    expect(dialog()!.hasAttribute('aria-describedby')).toBe(false);
    expect(buttons()[1].className).toBe('qzk-btn qzk-btn-primary');
  });

  test.each([
    ['click on cancel', () => act(() => buttons()[0].click()), ['cancel']],
    ['click on confirm', () => act(() => buttons()[1].click()), ['confirm']],
    ['Escape', () => press('Escape'), ['cancel']],
  ])('%s answers once, the owner closes it and focus returns to the opener', (_name, act_, expected) => {
    const answers = show({ body: 'x' });
    act_();
    expect(answers).toEqual(expected);
    expect(view.container.innerHTML).toBe('');
    expect(document.activeElement).toBe(opener);
  });

  test('Escape calls onCancel exactly once and the dialog stays open until the owner closes it', () => {
    const answers = show({ closeOnAnswer: false });
    press('Escape');
    expect(answers).toEqual(['cancel']);
    expect(dialog()!.open).toBe(true);
    press('a');
    expect(answers).toEqual(['cancel']);
  });

  test('disabled: confirm cannot be pressed; cancel and Escape still work', () => {
    const answers = show({ disabled: true, closeOnAnswer: false });
    const confirm = buttons()[1];
    expect(confirm.disabled).toBe(true);
    act(() => confirm.click());
    expect(answers).toEqual([]);
    press('Escape');
    act(() => buttons()[0].click());
    expect(answers).toEqual(['cancel', 'cancel']);
  });
});
