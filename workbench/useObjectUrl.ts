import { useEffect, useState } from 'react';

/**
 * An object URL of the blob while it is shown; revoked when the blob changes or the user goes away.
 * Until the new blob's URL is made, null rather than the previous blob's URL.
 */
export function useObjectUrl(blob: Blob | null | undefined): string | null {
  const [made, setMade] = useState<{ blob: Blob; url: string } | null>(null);
  useEffect(() => {
    if (!blob) {
      setMade(null);
      return;
    }
    const url = URL.createObjectURL(blob);
    setMade({ blob, url });
    return () => URL.revokeObjectURL(url);
  }, [blob]);
  return made && blob && made.blob === blob ? made.url : null;
}
