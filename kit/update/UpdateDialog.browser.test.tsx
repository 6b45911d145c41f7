import { useState } from 'react';
import { beforeEach, describe, expect, test } from 'vitest';
import { userEvent } from 'vitest/browser';
import { mountRoot } from '../../test-support/mount';
import { dialogEventsDelivered, until } from '../../test-support/wait';
import { INITIAL_UPDATE_STATE, type UpdatePhase, type UpdateState } from './createUpdateController';
import { UpdateDialog } from './UpdateDialog';

let calls: string[];

/** The application's wiring in small: "Later" returns to "idle", every other action is only recorded. */
function Page({ phase }: { phase: UpdatePhase }) {
  const [snapshot, setSnapshot] = useState<UpdateState>({ phase, version: '0.5.0', notes: '', percent: phase === 'ready' ? 100 : 40 });
  return (
    <UpdateDialog
      snapshot={snapshot}
      lang="en"
      onAccept={() => calls.push('accept')}
      onDismiss={() => {
        calls.push('dismiss');
        setSnapshot(INITIAL_UPDATE_STATE);
      }}
      onRetry={() => calls.push('retry')}
      onInstall={() => calls.push('install')}
    />
  );
}

beforeEach(() => {
  calls = [];
});

const dialog = () => document.querySelector<HTMLDialogElement>('dialog.qzk-update');

// The web view closes a modal dialog on repeated Escape whatever the page answers; with the focus
// outside the dialog the key reaches it only as the engine's close request.
const closes = {
  'Escape thrice': async () => {
    for (let i = 0; i < 3; i++) await userEvent.keyboard('{Escape}');
  },
  'Escape thrice, focus outside': async () => {
    (document.activeElement as HTMLElement | null)?.blur();
    for (let i = 0; i < 3; i++) await userEvent.keyboard('{Escape}');
  },
  'close()': async () => dialog()!.close(),
};

// The page mounts under StrictMode in development, where every effect runs, is undone and runs again.
describe.each([{ strict: false }, { strict: true }])('StrictMode: $strict', ({ strict }) => {
  test.each(['offered', 'error', 'downloading', 'ready'] as const)('in "%s", left alone: the dialog stays open and nothing is called', async (phase) => {
    mountRoot({ strict }).render(<Page phase={phase} />);
    await until(() => dialog()?.open === true, 'the dialog open');
    await dialogEventsDelivered();
    expect(calls).toEqual([]);
    expect(dialog()!.matches(':modal')).toBe(true);
  });

  test.each(
    (['offered', 'error', 'downloading', 'ready'] as const).flatMap((phase) =>
      (Object.keys(closes) as (keyof typeof closes)[]).map((how) => [phase, how] as const),
    ),
  )('in "%s", %s: "Later" where it is offered, else the dialog stays', async (phase, how) => {
    mountRoot({ strict }).render(<Page phase={phase} />);
    await until(() => dialog()?.open === true, 'the dialog open');
    await closes[how]();
    if (phase === 'offered' || phase === 'error') {
      await until(() => dialog() === null, 'the dialog gone');
      await dialogEventsDelivered();
      expect(calls).toEqual(['dismiss']);
    } else {
      await dialogEventsDelivered();
      await until(() => dialog()?.matches(':modal') === true, 'the dialog modal again');
      expect(calls).toEqual([]);
    }
  });
});
