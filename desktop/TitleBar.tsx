import { useEffect, useState } from 'react';
import { WindowHeader } from '../kit/window/WindowHeader';
import { CURRENT_WINDOW, isWindowMaximized, listenWindowEvent, toggleMaximizeWindow, WINDOW_RESIZED_EVENT } from './window-services';

export interface TitleBarProps {
  title: string;
  lang?: string;
  onMinimize(): void;
  onClose(): void;
}

/**
 * The window header fed with the window's maximised state, which follows the shell's resize
 * event; while maximised the document's root element carries the class `maximized`.
 */
export function TitleBar({ title, lang = 'zh', onMinimize, onClose }: TitleBarProps) {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    let gone = false;
    let stopListening: (() => Promise<void>) | null = null;
    const store = (value: boolean) => {
      if (!gone) setMaximized(value);
    };
    isWindowMaximized().then(store, () => {});
    // A query that fails inside an event is left to the page's error bridge.
    listenWindowEvent(WINDOW_RESIZED_EVENT, CURRENT_WINDOW, () => void isWindowMaximized().then(store)).then(
      (stop) => {
        if (gone) void stop();
        else stopListening = stop;
      },
      () => {},
    );
    return () => {
      gone = true;
      if (stopListening) void stopListening();
      stopListening = null;
    };
  }, []);

  useEffect(() => {
    const root = document.documentElement;
    root.classList.toggle('maximized', maximized);
    return () => root.classList.remove('maximized');
  }, [maximized]);

  return (
    <WindowHeader
      title={title}
      lang={lang}
      onMinimize={onMinimize}
      onMaximize={() => void toggleMaximizeWindow()}
      maximized={maximized}
      onClose={onClose}
    />
  );
}
