import { useEffect } from 'react';
import { modalOpen, type Workbench } from './useWorkbench';

function isTypingTarget(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement;
}

/** Delete asks to remove the selected file, Ctrl/Cmd+Enter starts a run; held while typing or while a question is open. */
export function useShortcuts({ selectedIndex, running, page, startRun, askRemoval }: Pick<Workbench, 'selectedIndex' | 'running' | 'page' | 'startRun' | 'askRemoval'>): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (isTypingTarget(event.target) || modalOpen()) return;
      if (event.key === 'Delete') {
        if (selectedIndex === null || running || page === 'settings') return;
        event.preventDefault();
        askRemoval(selectedIndex);
      } else if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        void startRun();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [selectedIndex, running, page, startRun, askRemoval]);
}
