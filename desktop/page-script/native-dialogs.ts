// window.alert and window.confirm as the shell's native message box ("plugin:dialog|message").
// The box answers through the bridge, so neither call blocks the page: alert returns at once,
// confirm returns a promise of the choice (true for OK).
import type { NativeBridge } from '../bridge-protocol';
import { PromiseCtor, StringCtor } from './intrinsics';

/** The answer of a box with the buttons "OkCancel" when OK was chosen. */
const OK = 'Ok';

function text(message: unknown): string {
  return message === undefined ? '' : StringCtor(message);
}

export function installNativeDialogs(invoke: NativeBridge['invoke']): void {
  const page = window as unknown as { alert: (message?: unknown) => void; confirm: (message?: unknown) => Promise<boolean> };
  page.alert = function alert(message?: unknown): void {
    invoke('plugin:dialog|message', { message: text(message), buttons: 'Ok' }).then(undefined, () => undefined);
  };
  page.confirm = function confirm(message?: unknown): Promise<boolean> {
    return new PromiseCtor<boolean>((resolve) => {
      invoke('plugin:dialog|message', { message: text(message), buttons: 'OkCancel' }).then(
        (answer) => resolve(answer === OK),
        () => resolve(false),
      );
    });
  };
}
