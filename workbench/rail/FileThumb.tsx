import { useObjectUrl } from '../useObjectUrl';

/** The file's picture; files that are not images get an empty placeholder and no object URL.
 * Lazy, so rows scrolled out of sight do not hold decoded full-size pictures. */
export function FileThumb({ file }: { file: File }) {
  const url = useObjectUrl(file.type.startsWith('image/') ? file : null);
  if (!url) return <span className="file-thumb" aria-hidden="true" />;
  return <img className="file-thumb" src={url} alt="" loading="lazy" decoding="async" />;
}
