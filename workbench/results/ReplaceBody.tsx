import type { ReplaceQuestion } from '../../desktop';
import { useT } from '../../kit';

/** How many names each list of the question shows; the rest stand as "…". */
export const REPLACE_NAMES_SHOWN = 5;

function Names({ names, className }: { names: string[]; className: string }) {
  const shown = names.slice(0, REPLACE_NAMES_SHOWN);
  return (
    <ul className={className}>
      {shown.map((name) => (
        <li key={name}>{name}</li>
      ))}
      {names.length > shown.length && <li>…</li>}
    </ul>
  );
}

/**
 * The body of the question before a save-all changes the folder: how many files it replaces, where,
 * and the first names; then the names no file can be written as, since a folder has them.
 */
export function ReplaceBody({ question }: { question: ReplaceQuestion }) {
  const t = useT();
  return (
    <>
      {question.names.length > 0 && (
        <>
          <p>{t('confirm.replaceBody', { n: question.names.length, path: question.folder })}</p>
          <Names names={question.names} className="replace-names" />
        </>
      )}
      {question.unwritable.length > 0 && (
        <>
          <p className="unwritable">{t('confirm.unwritableBody', { n: question.unwritable.length })}</p>
          <Names names={question.unwritable} className="replace-names unwritable-names" />
        </>
      )}
    </>
  );
}

/** The question's title and the button that goes on: replacing when files are replaced, else saving the others. */
export function replaceLabels(question: ReplaceQuestion | null): { title: string; confirm: string } {
  return question === null || question.names.length > 0
    ? { title: 'confirm.replaceTitle', confirm: 'confirm.replace' }
    : { title: 'confirm.unwritableTitle', confirm: 'confirm.saveOthers' };
}
