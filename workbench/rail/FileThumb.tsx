import { useObjectUrl } from '../useObjectUrl';

/** The file's picture; files that are not images get an empty placeholder and no object URL. */
export function FileThumb({ file }: { file: File }) {
  const url = useObjectUrl(file.type.startsWith('image/') ? file : null);
  if (!url) return <span className="file-thumb" aria-hidden="true" />;
  return <img className="file-thumb" src={url} alt="" decoding="async" />;
}
