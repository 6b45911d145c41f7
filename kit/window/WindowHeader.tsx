import type { ReactNode } from 'react';
import { isMacLike } from './isMacLike';
import { windowHeaderLabels } from './windowHeaderText';

/** The desktop shell's drag-region marker: a press on an element carrying it moves the window. */
export const DRAG_REGION_ATTRIBUTE = 'data-morwick-drag-region';

const dragRegion = { [DRAG_REGION_ATTRIBUTE]: '' };

export interface WindowHeaderProps {
  title: string;
  lang?: string;
  onMinimize(): void;
  /** Without it there is no maximize button. */
  onMaximize?: () => void;
  maximized?: boolean;
  onClose(): void;
}

// Drawn on a 16 x 16 grid, shown at 14 px, in the current text colour.
function Icon({ children }: { children: ReactNode }) {
  return (
    <svg
      width="14"
      height="14"
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.5"
      strokeLinecap="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

export const MinimizeIcon = () => (
  <Icon>
    <line x1="3.5" y1="8" x2="12.5" y2="8" />
  </Icon>
);

export const MaximizeIcon = () => (
  <Icon>
    <rect x="4" y="4" width="8" height="8" rx="1" />
  </Icon>
);

export const RestoreIcon = () => (
  <Icon>
    <rect x="3.75" y="5.75" width="6.5" height="6.5" rx="1" />
    <path d="M6 3.75H11.25A1 1 0 0 1 12.25 4.75V10" />
  </Icon>
);

export const CloseWindowIcon = () => (
  <Icon>
    <path d="M4 4L12 12M12 4L4 12" />
  </Icon>
);

/**
 * The window's own title bar: the brand at the left, minimize, maximize or restore and close at
 * the right. The bar and the brand are drag regions; the buttons and their drawings are not.
 * On a Mac-like system the system's buttons are used and none are drawn.
 */
export function WindowHeader({ title, lang = 'zh', onMinimize, onMaximize, maximized = false, onClose }: WindowHeaderProps) {
  const labels = windowHeaderLabels(lang);
  const mac = isMacLike();
  const sizeLabel = maximized ? labels.restore : labels.maximize;
  return (
    <header className="qzk-winheader" {...dragRegion} data-macos={mac ? 'true' : undefined}>
      <span className="qzk-winheader-brand" {...dragRegion}>
        {title}
      </span>
      {!mac && (
        <div className="qzk-winheader-controls">
          <button type="button" className="qzk-winheader-btn" aria-label={labels.minimize} title={labels.minimize} onClick={onMinimize}>
            <MinimizeIcon />
          </button>
          {onMaximize && (
            <button type="button" className="qzk-winheader-btn" aria-label={sizeLabel} title={sizeLabel} onClick={onMaximize}>
              {maximized ? <RestoreIcon /> : <MaximizeIcon />}
            </button>
          )}
          <button
            type="button"
            className="qzk-winheader-btn qzk-winheader-close"
            aria-label={labels.close}
            title={labels.close}
            onClick={onClose}
          >
            <CloseWindowIcon />
          </button>
        </div>
      )}
    </header>
  );
}
