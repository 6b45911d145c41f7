import { useEffect, useId, useLayoutEffect, useRef, type KeyboardEvent, type ReactNode, type SyntheticEvent } from 'react';

export interface ConfirmLabels {
  title: string;
  confirm: string;
  cancel: string;
}

export interface ConfirmDialogProps {
  open: boolean;
  labels: ConfirmLabels;
  body?: ReactNode;
  danger?: boolean;
  disabled?: boolean;
  onConfirm(): void;
  onCancel(): void;
}

/** A modal question; it never closes itself, the owner closes it by setting `open` to false. */
export function ConfirmDialog(props: ConfirmDialogProps) {
  return props.open ? <OpenConfirmDialog {...props} /> : null;
}

function OpenConfirmDialog({ labels, body, danger = false, disabled = false, onConfirm, onCancel }: ConfirmDialogProps) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const cancelRef = useRef<HTMLButtonElement>(null);
  const onCancelRef = useRef(onCancel);
  useEffect(() => {
    onCancelRef.current = onCancel;
  });
  const titleId = useId();
  const bodyId = useId();
  const hasBody = body !== undefined && body !== null && body !== false;

  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    const opener = dialog.ownerDocument.activeElement;
    if (!dialog.open) dialog.showModal();
    cancelRef.current?.focus();
    // The web view may close a modal dialog whatever the page says (repeated close requests): that is
    // a cancel, and the question stays on screen for as long as the owner keeps asking it. A close that
    // finds the dialog open again is the one a cleanup made before the effect ran anew (StrictMode).
    const onClose = () => {
      if (dialog.open || !dialog.isConnected) return;
      onCancelRef.current();
      if (!dialog.open && dialog.isConnected) dialog.showModal();
    };
    dialog.addEventListener('close', onClose);
    return () => {
      dialog.removeEventListener('close', onClose);
      if (dialog.open) dialog.close();
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, []);

  // Escape is answered here, before the web view turns it into a close request.
  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    onCancelRef.current();
  };
  // Other close requests (focus outside the buttons, platform gestures) arrive as the native cancel.
  // One the page may not refuse is followed by the close above, which answers it.
  const onNativeCancel = (event: SyntheticEvent<HTMLDialogElement>) => {
    if (!event.nativeEvent.cancelable) return;
    event.preventDefault();
    onCancelRef.current();
  };

  return (
    <dialog
      ref={dialogRef}
      className="qzk-dialog"
      aria-labelledby={titleId}
      aria-describedby={hasBody ? bodyId : undefined}
      onKeyDown={onKeyDown}
      onCancel={onNativeCancel}
    >
      <h2 id={titleId} className="qzk-dialog-title">
        {labels.title}
      </h2>
      {hasBody && (
        <div id={bodyId} className="qzk-dialog-body">
          {body}
        </div>
      )}
      <div className="qzk-dialog-actions">
        <button ref={cancelRef} type="button" className="qzk-btn qzk-btn-ghost" onClick={onCancel}>
          {labels.cancel}
        </button>
        <button
          type="button"
          className={`qzk-btn ${danger ? 'qzk-btn-danger' : 'qzk-btn-primary'}`}
          disabled={disabled}
          onClick={onConfirm}
        >
          {labels.confirm}
        </button>
      </div>
    </dialog>
  );
}
