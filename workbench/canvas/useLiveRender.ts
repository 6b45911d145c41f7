import { useEffect, useMemo, useRef, useState } from 'react';
import { runBatch } from '../../engine/runner';
import type { ProcessOptions } from '../../engine/records';
import type { FileEdit } from '../edits';
import { Owned } from '../held';
import { holdInputPicture } from '../inputPicture';
import { createLiveRenderer, liveRenderKey, liveRenderOptions, type LiveRender, type LiveRenderer, type RenderJob, type RenderOutcome } from './liveRender';

export interface LiveRenderState {
  /** The accepted render of the file now selected; another file's render is never handed out. */
  live: LiveRender | null;
  rendering: boolean;
  /** The last failure's text, or null for the generic "could not be rendered" text; `unreadableInput` is said as `error.heic`. */
  error: { message: string | null; unreadableInput: boolean } | null;
}

async function renderOne(job: RenderJob): Promise<RenderOutcome> {
  const held = holdInputPicture(job.file, 'view');
  try {
    let picture: File;
    try {
      // Held until the end of this render, so its owner has not let go.
      picture = (await held.picture).blob!;
    } catch {
      return { ok: false, message: null, unreadableInput: true };
    }
    const report = await runBatch([picture], [job.options]);
    const result = report.results[0];
    if (result) return { ok: true, blob: result.blob, width: result.width, height: result.height };
    return { ok: false, message: report.errors[0]?.message ?? null };
  } finally {
    held.release();
  }
}

/** Re-renders the selected file 250 ms after the last change of its options or edit. */
export function useLiveRender(file: File | null, options: ProcessOptions, edit: FileEdit | undefined, placedAsHandle: boolean): LiveRenderState {
  const [live, setLive] = useState<LiveRender | null>(null);
  const [rendering, setRendering] = useState(false);
  const [error, setError] = useState<{ message: string | null; unreadableInput: boolean; file: File } | null>(null);
  const renderer = useRef<LiveRenderer | null>(null);
  // The render on display, owned here: let go on replacement, on a selection change and when the editor goes.
  const shown = useRef<LiveRender | null>(null);

  const replaceShown = (next: LiveRender | null) => {
    if (shown.current !== next) shown.current?.output.release();
    shown.current = next;
    setLive(next);
  };

  useEffect(() => {
    const made = createLiveRenderer({
      render: renderOne,
      onRendering: setRendering,
      onAccepted(job, outcome) {
        if (outcome.ok) {
          setError(null);
          replaceShown({
            output: new Owned(outcome.blob),
            width: outcome.width,
            height: outcome.height,
            file: job.file,
            crop: job.options.crop ?? null,
            transform: job.options.transform ?? null,
          });
        } else {
          setError({ message: outcome.message, unreadableInput: outcome.unreadableInput === true, file: job.file });
        }
      },
    });
    renderer.current = made;
    return () => {
      made.dispose();
      renderer.current = null;
      replaceShown(null);
    };
  }, []);

  const record = useMemo(() => liveRenderOptions(options, edit, placedAsHandle), [options, edit, placedAsHandle]);
  const key = useMemo(() => liveRenderKey(record), [record]);

  useEffect(() => {
    if (shown.current && shown.current.file !== file) replaceShown(null);
    setError((current) => (current && current.file !== file ? null : current));
    if (!file) {
      renderer.current?.clear();
      return;
    }
    renderer.current?.request({ file, options: record });
    // The key stands for the record.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [file, key]);

  return {
    live: live && live.file === file ? live : null,
    rendering: file ? rendering : false,
    error: error && error.file === file ? { message: error.message, unreadableInput: error.unreadableInput } : null,
  };
}
