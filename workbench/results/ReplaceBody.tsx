import type { ReplaceQuestion } from '../../desktop';
import { useT } from '../../kit';

/** How many of the names to be replaced the question lists; the rest stand as "…". */
export const REPLACE_NAMES_SHOWN = 5;

/** The body of the question before a save-all replaces files: how many, where, and the first names. */
export function ReplaceBody({ question }: { question: ReplaceQuestion }) {
  const t = useT();
  const shown = question.names.slice(0, REPLACE_NAMES_SHOWN);
  return (
    <>
      <p>{t('confirm.replaceBody', { n: question.names.length, path: question.folder })}</p>
      <ul className="replace-names">
        {shown.map((name) => (
          <li key={name}>{name}</li>
        ))}
        {question.names.length > shown.length && <li>…</li>}
      </ul>
    </>
  );
}
