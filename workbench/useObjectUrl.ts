import { useEffect, useState } from 'react';
import type { Held } from './held';

/**
 * An object URL of the held blob while it is shown; revoked when the blob changes or the user goes away.
 * Until the new blob's URL is made, null rather than the previous blob's URL.
 */
export function useObjectUrl(held: Held | null | undefined): string | null {
  const [made, setMade] = useState<{ held: Held; url: string } | null>(null);
  useEffect(() => {
    const blob = held?.blob;
    if (!held || !blob) {
      setMade(null);
      return;
    }
    const url = URL.createObjectURL(blob);
    setMade({ held, url });
    return () => URL.revokeObjectURL(url);
  }, [held]);
  return made && held && made.held === held ? made.url : null;
}
