import type { ProcessResult } from '../engine/records';
import { formatBytes, useT } from '../kit';
import { useObjectUrl } from './useObjectUrl';

/** Holds the canvas pane until the editor lands: the selected input, or its last result, fitted whole. */
export function CanvasPlaceholder({ file, result, onChooseFiles }: { file: File | null; result: ProcessResult | null; onChooseFiles(): void }) {
  const t = useT();
  const url = useObjectUrl(result?.blob ?? file);
  if (!file) {
    return (
      <div className="compare compare-empty-stage">
        <div className="compare-empty">
          <div className="compare-empty-stack">
            <p className="empty-line">{t('canvas.empty')}</p>
            <button type="button" className="primary" onClick={onChooseFiles}>
              {t('canvas.chooseImages')}
            </button>
            <p className="empty-meta">{t('canvas.emptyPrivacy')}</p>
          </div>
        </div>
      </div>
    );
  }
  return (
    <>
      <div className="canvas-meta">
        <span>{t('canvas.metaOriginal', { size: formatBytes(file.size) })}</span>
        {result && <span>{t('canvas.metaResult', { w: result.width, h: result.height, size: formatBytes(result.blob.size) })}</span>}
      </div>
      <div className="compare">{url && <img className="canvas-picture" src={url} alt={file.name} />}</div>
    </>
  );
}
