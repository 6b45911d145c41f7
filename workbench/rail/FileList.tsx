import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { formatBytes, useT } from '../../kit';
import { hasRefinement, type EditMap } from '../edits';
import { CloseIcon } from '../icons';
import { FileThumb } from './FileThumb';

export interface FileListProps {
  files: readonly File[];
  selectedIndex: number | null;
  onSelect(index: number): void;
  onRemove(index: number): void;
  disabled: boolean;
  edits: EditMap;
}

const MENU_WIDTH = 160;
const MENU_HEIGHT = 96;

// Row keys follow the File object, so removing a row leaves the later rows (and their thumbnails) in place.
// A file listed twice gets its occurrence number beside its id.
function useRowKeys(files: readonly File[]): string[] {
  const ids = useRef({ next: 1, of: new WeakMap<File, number>() });
  const seen = new Map<number, number>();
  return files.map((file) => {
    let id = ids.current.of.get(file);
    if (id === undefined) {
      id = ids.current.next++;
      ids.current.of.set(file, id);
    }
    const occurrence = seen.get(id) ?? 0;
    seen.set(id, occurrence + 1);
    return `${id}:${occurrence}`;
  });
}

interface MenuState {
  x: number;
  y: number;
  index: number;
}

export function FileList({ files, selectedIndex, onSelect, onRemove, disabled, edits }: FileListProps) {
  const t = useT();
  const [menu, setMenu] = useState<MenuState | null>(null);
  const open = menu !== null && !disabled;
  const keys = useRowKeys(files);

  // A menu opened before a run must not come back when the run ends.
  useEffect(() => {
    if (disabled) setMenu(null);
  }, [disabled]);

  useEffect(() => {
    if (!open) return;
    const close = () => setMenu(null);
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    const onContext = (event: globalThis.MouseEvent) => {
      if (!(event.target instanceof Element) || !event.target.closest('.file-list .file-item')) close();
    };
    window.addEventListener('click', close);
    window.addEventListener('resize', close);
    window.addEventListener('keydown', onKey);
    window.addEventListener('contextmenu', onContext);
    return () => {
      window.removeEventListener('click', close);
      window.removeEventListener('resize', close);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('contextmenu', onContext);
    };
  }, [open]);

  if (files.length === 0) return null;

  const openMenu = (event: MouseEvent, index: number) => {
    if (disabled) return;
    event.preventDefault();
    setMenu({
      x: Math.min(event.clientX, window.innerWidth - MENU_WIDTH),
      y: Math.min(event.clientY, window.innerHeight - MENU_HEIGHT),
      index,
    });
  };
  const onRowKey = (event: KeyboardEvent, index: number) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    // A focused remove button keeps its own activation, which asks for removal only.
    if (event.target instanceof HTMLButtonElement) return;
    event.preventDefault();
    onSelect(index);
  };

  return (
    <>
      <ul className="file-list">
        {files.map((file, index) => (
          <li
            key={keys[index]}
            className={index === selectedIndex ? 'file-item clickable selected' : 'file-item clickable'}
            title={t('file.viewHint')}
            onClick={() => onSelect(index)}
            onKeyDown={(event) => onRowKey(event, index)}
            onContextMenu={(event) => openMenu(event, index)}
          >
            <FileThumb file={file} />
            {/* The name takes a line of its own, so the badge and the size never squeeze it away. */}
            <span className="file-text">
              <span className="file-name" title={file.name}>
                {file.name}
              </span>
              <span className="file-facts">
                {hasRefinement(edits.get(index)) && (
                  <span className="file-badge" title={t('file.hasEdits')}>
                    {t('file.edited')}
                  </span>
                )}
                <span className="file-meta">{formatBytes(file.size)}</span>
              </span>
            </span>
            {!disabled && (
              <button
                type="button"
                className="danger"
                aria-label={t('file.remove', { name: file.name })}
                onClick={(event) => {
                  event.stopPropagation();
                  onRemove(index);
                }}
              >
                <CloseIcon />
              </button>
            )}
          </li>
        ))}
      </ul>
      {open && menu && (
        <div className="ctx-menu" role="menu" style={{ left: menu.x, top: menu.y }}>
          <button type="button" role="menuitem" onClick={() => { onSelect(menu.index); setMenu(null); }}>
            {t('file.view')}
          </button>
          <button type="button" role="menuitem" className="ctx-danger" onClick={() => { onRemove(menu.index); setMenu(null); }}>
            {t('confirm.remove')}
          </button>
        </div>
      )}
    </>
  );
}
