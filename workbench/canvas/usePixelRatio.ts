import { useEffect, useState } from 'react';

const pixelRatio = () => (typeof devicePixelRatio === 'number' && devicePixelRatio > 0 ? devicePixelRatio : 1);

/** The screen's pixel ratio, followed as it changes: when the window moves to a denser screen, or is zoomed. */
export function usePixelRatio(): number {
  const [ratio, setRatio] = useState(pixelRatio);
  useEffect(() => {
    if (typeof matchMedia !== 'function') return;
    // A query matches one ratio only: each change is watched for with a query of the ratio it left.
    let query: MediaQueryList | null = null;
    const watch = () => {
      const now = pixelRatio();
      setRatio(now);
      query = matchMedia(`(resolution: ${now}dppx)`);
      query.addEventListener('change', onChange);
    };
    const onChange = () => {
      query?.removeEventListener('change', onChange);
      watch();
    };
    watch();
    return () => query?.removeEventListener('change', onChange);
  }, []);
  return ratio;
}
