import { useEffect, useId, useLayoutEffect, useRef, type KeyboardEvent, type SyntheticEvent } from 'react';
import type { UpdateState } from './createUpdateController';
import { UPDATE_DIALOG_TEXT } from './updateDialogText';

export interface UpdateDialogProps {
  snapshot: UpdateState;
  /** Language code; "zh" when none is given. */
  lang?: string;
  onAccept(): void;
  onDismiss(): void;
  onRetry(): void;
  onInstall(): void;
}

/** The update controller's state as a modal dialog; nothing while the phase is "idle". */
export function UpdateDialog(props: UpdateDialogProps) {
  return props.snapshot.phase === 'idle' ? null : <OpenUpdateDialog {...props} />;
}

function OpenUpdateDialog({ snapshot, lang = 'zh', onAccept, onDismiss, onRetry, onInstall }: UpdateDialogProps) {
  const text = UPDATE_DIALOG_TEXT[lang] ?? UPDATE_DIALOG_TEXT.en;
  const { phase, version, notes, percent } = snapshot;
  const dialogRef = useRef<HTMLDialogElement>(null);
  const titleId = useId();
  const phaseRef = useRef(phase);
  const onDismissRef = useRef(onDismiss);
  useEffect(() => {
    phaseRef.current = phase;
    onDismissRef.current = onDismiss;
  });

  // The dialog never closes itself: a close request is "Later" only where the user may step out.
  const stepsOut = () => phaseRef.current === 'offered' || phaseRef.current === 'error';
  const escape = () => {
    if (stepsOut()) onDismissRef.current();
  };

  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    // The web view closes a modal dialog on repeated Escape whatever the page answers: such a
    // close is "Later" where that is offered, and is undone where it is not. A close that finds the
    // dialog open again is the one a cleanup made before the effect ran anew (StrictMode).
    const onClose = () => {
      if (dialog.open) return;
      if (stepsOut()) escape();
      else dialog.showModal();
    };
    dialog.addEventListener('close', onClose);
    return () => {
      dialog.removeEventListener('close', onClose);
      if (dialog.open) dialog.close();
    };
  }, []);

  // Open in every phase it is rendered for.
  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (dialog && !dialog.open) dialog.showModal();
  }, [phase]);

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    escape();
  };
  // A cancel the page may refuse is answered here; one it may not is followed by the close above.
  const onNativeCancel = (event: SyntheticEvent<HTMLDialogElement>) => {
    if (!event.nativeEvent.cancelable) return;
    event.preventDefault();
    escape();
  };

  const status =
    phase === 'downloading'
      ? text.downloading.replace('{p}', String(percent))
      : phase === 'ready'
        ? text.ready
        : phase === 'error'
          ? text.error
          : '';

  // Beside "later", the one step forward each phase offers; none while downloading.
  const forward =
    phase === 'offered'
      ? { label: text.installNow, run: onAccept }
      : phase === 'error'
        ? { label: text.retry, run: onRetry }
        : phase === 'ready'
          ? { label: text.install, run: onInstall }
          : null;

  return (
    <dialog ref={dialogRef} className="qzk-dialog qzk-update" aria-labelledby={titleId} onKeyDown={onKeyDown} onCancel={onNativeCancel}>
      <h2 id={titleId} className="qzk-dialog-title">
        {text.title.replace('{v}', version ?? '')}
      </h2>
      {phase === 'offered' && notes !== '' && (
        <div className="qzk-dialog-body">
          <p className="qzk-update-notes">{notes}</p>
        </div>
      )}
      {(phase === 'downloading' || phase === 'ready') && (
        <div className="qzk-update-progress" aria-hidden="true">
          <div className="qzk-update-bar" style={{ width: `${percent}%` }} />
        </div>
      )}
      <p className={phase === 'error' ? 'qzk-update-status is-error' : 'qzk-update-status'} aria-live="polite">
        {status}
      </p>
      {forward && (
        <div className="qzk-dialog-actions">
          <button type="button" className="qzk-btn qzk-btn-ghost" onClick={onDismiss}>
            {text.later}
          </button>
          <button type="button" className="qzk-btn qzk-btn-primary" onClick={forward.run}>
            {forward.label}
          </button>
        </div>
      )}
    </dialog>
  );
}
