import { useState } from 'react';
import { formatBytes, useT } from '../../kit';
import { formatDelta, icoFileName } from '../format';
import { failureReason, useToast } from '../toast';
import { copyDataUrl, saveBlob, saveIco, saveResultsZip, type CopyOutcome } from './downloads';
import type { HeldReport, HeldResult } from './heldReport';

export const RESULTS_COLLAPSED_ROWS = 8;
export const RESULTS_LIST_MAX_HEIGHT = 260;
const MAX_ERRORS = 5;

export function ResultRow({ result }: { result: HeldResult }) {
  const t = useT();
  const [copy, setCopy] = useState<'idle' | CopyOutcome>('idle');
  const size = result.output.size;
  const sizes = `${formatBytes(result.originalSize)} → ${formatBytes(size)}`;
  const copyLabel = copy === 'copied' ? t('results.copied') : copy === 'downloaded' ? t('results.downloaded') : t('results.base64');
  return (
    <li className="file-item">
      <span className="file-name" title={result.name}>
        {result.name}
      </span>
      <span className="file-meta">
        {result.width}×{result.height}
      </span>
      <span className={size <= result.originalSize ? 'file-meta delta-down' : 'file-meta delta-up'} title={sizes}>
        {`${sizes}(${formatDelta(result.originalSize, size)})`}
      </span>
      {result.ico && (
        <button type="button" onClick={() => saveIco(result)}>
          {icoFileName(result.name)}
        </button>
      )}
      <button
        type="button"
        onClick={async () => {
          const blob = result.output.blob;
          if (blob) setCopy(await copyDataUrl(blob));
        }}
      >
        {copyLabel}
      </button>
      <button type="button" onClick={() => result.output.blob && saveBlob(result.output.blob, result.name)}>
        {t('results.download')}
      </button>
    </li>
  );
}

export function ReportPanel({ report, showZip = true }: { report: HeldReport; showZip?: boolean }) {
  const t = useT();
  const toast = useToast();
  const [expanded, setExpanded] = useState(false);
  const ok = report.results.length;
  const fail = report.errors.length;
  const long = ok > RESULTS_COLLAPSED_ROWS;
  const before = report.results.reduce((sum, r) => sum + r.originalSize, 0);
  const after = report.results.reduce((sum, r) => sum + r.output.size, 0);
  const rows = long && !expanded ? report.results.slice(0, RESULTS_COLLAPSED_ROWS) : report.results;

  return (
    <div className="results">
      <div className="results-head">
        <h3>{t('results.title', { ok, fail: fail > 0 ? t('results.failPart', { n: fail }) : '' })}</h3>
        {showZip && ok > 1 && (
          <button
            type="button"
            onClick={() =>
              saveResultsZip(report.results).catch((error: unknown) =>
                toast(t('results.zipFailed', { reason: failureReason(error) }), 'error'),
              )
            }
          >
            {t('results.zip')}
          </button>
        )}
      </div>
      {ok > 1 && (
        <p className="results-summary">
          {before > 0 ? t('results.total', { a: formatBytes(before), b: formatBytes(after), delta: formatDelta(before, after) }) : ''}
        </p>
      )}
      {ok > 0 && (
        <ul className="file-list results-list" style={{ maxHeight: RESULTS_LIST_MAX_HEIGHT }}>
          {rows.map((result, i) => (
            <ResultRow key={i} result={result} />
          ))}
        </ul>
      )}
      {long && (
        <button type="button" className="link" onClick={() => setExpanded((v) => !v)}>
          {expanded ? t('results.collapse') : t('results.expand', { n: ok })}
        </button>
      )}
      {fail > 0 && (
        <div className="errors">
          {report.errors.slice(0, MAX_ERRORS).map((error, i) => (
            <p key={i}>{`${error.name}:${error.message}`}</p>
          ))}
          {fail > MAX_ERRORS && <p>{t('results.moreErrors', { n: fail })}</p>}
        </div>
      )}
    </div>
  );
}
