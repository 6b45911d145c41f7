import { useRef, useState, type DragEvent, type KeyboardEvent, type MouseEvent, type RefObject } from 'react';
import { useT } from '../../kit';

export const IMAGE_ACCEPT = 'image/*,.heic,.heif';

/** The hidden chooser for image files; hands on what was chosen. */
export function ImageFileInput({ inputRef, onFiles, onClick }: {
  inputRef: RefObject<HTMLInputElement | null>;
  onFiles: (files: File[]) => void;
  onClick?: (event: MouseEvent<HTMLInputElement>) => void;
}) {
  return (
    <input
      ref={inputRef}
      type="file"
      accept={IMAGE_ACCEPT}
      multiple
      hidden
      onClick={onClick}
      onChange={(event) => {
        const files = Array.from(event.currentTarget.files ?? []);
        // Emptied so that choosing the same files again is noticed.
        event.currentTarget.value = '';
        onFiles(files);
      }}
    />
  );
}

/** Hands on every chosen or dropped file; the owner filters. */
export function DropZone({ onFiles }: { onFiles: (files: File[]) => void }) {
  const t = useT();
  const input = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);

  const onKeyDown = (event: KeyboardEvent) => {
    // Ctrl/Cmd+Enter is the run shortcut, not a request for the chooser.
    if (event.ctrlKey || event.metaKey) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      input.current?.click();
    }
  };
  const onDragOver = (event: DragEvent) => {
    event.preventDefault();
    setOver(true);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    onFiles(Array.from(event.dataTransfer?.files ?? []));
  };

  return (
    <div
      className={over ? 'dropzone over' : 'dropzone'}
      role="button"
      tabIndex={0}
      onClick={() => input.current?.click()}
      onKeyDown={onKeyDown}
      onDragOver={onDragOver}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
    >
      <div className="dropzone-title">{t('drop.title')}</div>
      <div className="dropzone-hint">{t('drop.hint')}</div>
      <ImageFileInput inputRef={input} onFiles={onFiles} onClick={(event) => event.stopPropagation()} />
    </div>
  );
}
