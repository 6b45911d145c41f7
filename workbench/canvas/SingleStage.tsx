import type { CanvasEditorProps, CropRatio } from './CanvasEditor';
import type { LiveRender } from './liveRender';
import { useT } from '../../kit';

export interface SingleStageProps extends CanvasEditorProps {
  live: LiveRender | null;
  sourceUrl: string | null;
  logoUrl: string | null;
  cropRatio: CropRatio;
}

/** The selected picture as the live render makes it, where single-image edits are drawn. */
export function SingleStage({ file, live, sourceUrl }: SingleStageProps) {
  const t = useT();
  const shown = live?.url ?? sourceUrl;
  return (
    <div className="region-stage editing">
      {file && shown ? <img src={shown} alt="编辑预览" draggable={false} /> : <div className="compare-empty">{t('canvas.emptySelection')}</div>}
    </div>
  );
}
