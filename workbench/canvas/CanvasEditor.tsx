import { useState } from 'react';
import type { FractionRect, ProcessOptions, Watermark } from '../../engine/records';
import { formatBytes, useT } from '../../kit';
import type { FileEdit, MosaicEdit } from '../edits';
import { heldAsIs, type Held } from '../held';
import { CloseIcon, CropIcon, DropletIcon, GridIcon } from '../icons';
import { isHeicFile } from '../../engine/heic';
import { useInputPicture } from '../inputPicture';
import type { EditorTool, WorkbenchMode } from '../options';
import type { HeldResult } from '../results/heldReport';
import { conversionDisplayWidth, displayWidth } from '../preview/smallPicture';
import { useSmallPicture } from '../preview/useSmallPicture';
import { useObjectUrl } from '../useObjectUrl';
import { CompareView } from './CompareView';
import { CROP_RATIOS, type CropRatio } from './cropRatios';
import { isNoChange } from './noChange';
import { SingleStage } from './SingleStage';
import { cropFromSelection, mapRect, markRegion, ORIGINAL_FRAME, regionsOnPicture, type Frame } from './stageGeometry';
import { useLiveRender } from './useLiveRender';
import { usePictureSize } from './usePictureSize';

const SINGLE_TOOLS = [
  { tool: 'crop', key: 'tool.crop', Icon: CropIcon },
  { tool: 'mosaic', key: 'tool.mosaic', Icon: GridIcon },
  { tool: 'watermark', key: 'tool.watermark', Icon: DropletIcon },
] as const;

export interface CanvasEditorProps {
  file: File | null;
  result: HeldResult | null;
  edit: FileEdit | undefined;
  mode: WorkbenchMode;
  tool: EditorTool;
  options: ProcessOptions;
  onToolChange(tool: EditorTool): void;
  onCropChange(crop: FractionRect | undefined): void;
  onMosaicChange(mosaic: MosaicEdit | undefined): void;
  onWatermarkChange(watermark: Watermark): void;
  onChooseFiles(): void;
}

function watermarkImage(watermark: Watermark | undefined): Held | null {
  if (!watermark || watermark.kind !== 'image') return null;
  const image = (watermark as { image?: Blob | null }).image;
  return image && image.size > 0 ? heldAsIs(image) : null;
}

/** The selected picture before and after processing, or the single-image stage, under a tool bar. */
export function CanvasEditor(props: CanvasEditorProps) {
  const { file, result, edit, mode, tool, options, onToolChange, onCropChange, onMosaicChange, onChooseFiles } = props;
  const t = useT();
  const [cropRatio, setCropRatio] = useState<CropRatio>('free');
  const [split, setSplit] = useState(50);
  // On the stage the placed watermark is its handle, so the render leaves it out.
  const { live, rendering, error } = useLiveRender(file, options, edit, tool !== 'compare');
  const source = useInputPicture(file, 'view');
  const renderError = error && (error.unreadableInput ? t('error.heic') : (error.message ?? t('edit.renderFailed')));
  const sourceWidth = file && isHeicFile(file) ? conversionDisplayWidth : displayWidth;
  const shownSource = useSmallPicture(source.picture, { width: sourceWidth, priority: 'now', near: true });
  const logoUrl = useObjectUrl(watermarkImage(edit?.watermark));
  const originalSize = usePictureSize(shownSource.picture);
  const regions = edit?.mosaic?.regions ?? [];
  const regionCount = regions.length;
  // Until this file's own render lands the view shows the hint: the source is never presented as processed.
  const after = live?.output ?? result?.output ?? null;

  // The shown picture is this file's render, made with a crop and a turn of its own, or else the source.
  const shownFrame: Frame = live ? { crop: live.crop, transform: live.transform } : ORIGINAL_FRAME;

  const onSelection = (kind: 'crop' | 'mosaic', selection: FractionRect) => {
    if (kind === 'crop') {
      onCropChange(cropFromSelection(selection, shownFrame, originalSize));
      return;
    }
    const mosaic = edit?.mosaic;
    const next: MosaicEdit = {
      mode: mosaic?.mode ?? 'pixelate',
      pixelSize: mosaic?.pixelSize ?? 24,
      regions: [...regions, markRegion(selection, shownFrame, originalSize)],
    };
    if (mosaic?.blurRadius !== undefined && mosaic.blurRadius !== null) next.blurRadius = mosaic.blurRadius;
    const sourceSize = originalSize.width > 0 ? originalSize : mosaic?.source;
    if (sourceSize) next.source = sourceSize;
    onMosaicChange(next);
  };

  const cropOnShown = edit?.crop ? mapRect(edit.crop, ORIGINAL_FRAME, shownFrame, originalSize) : null;
  const meta = [
    file ? t('canvas.metaOriginal', { size: formatBytes(file.size) }) : '',
    live ? ' · ' + t('canvas.metaLive', { w: live.width, h: live.height }) : '',
    result ? ' ' + t('canvas.metaResult', { w: result.width, h: result.height, size: formatBytes(result.output.size) }) : '',
  ].join('');
  const regionsOnShown = edit?.mosaic ? regionsOnPicture(edit.mosaic, shownFrame) : [];

  return (
    <div className="canvas-editor">
      {/* Two parts of fixed height: the tool controls, then a status line whose contents come and go
          without moving the stage (chips, the render state, the sizes, each on one line). In single mode
          the status has a line of its own, so a tool's own control never changes how the bar wraps. */}
      <div className={mode === 'single' ? 'canvas-tools single' : 'canvas-tools'}>
        <div className="canvas-controls">
          <div className="seg">
            {mode === 'batch' ? (
              <button type="button" className="active">
                {t('view.compare')}
              </button>
            ) : (
              SINGLE_TOOLS.map(({ tool: entry, key, Icon }) => (
                <button key={entry} type="button" className={tool === entry ? 'active' : undefined} onClick={() => onToolChange(entry)}>
                  <Icon />
                  {t(key)}
                </button>
              ))
            )}
          </div>
          {mode === 'single' && tool === 'crop' && (
            <select aria-label={t('tool.crop')} value={cropRatio} onChange={(event) => setCropRatio(event.currentTarget.value as CropRatio)}>
              {CROP_RATIOS.map((row) => (
                <option key={row.value} value={row.value}>
                  {t(row.key)}
                </option>
              ))}
            </select>
          )}
        </div>
        <div className="canvas-status">
          {mode === 'single' && edit?.crop && (
            <button type="button" className="chip" onClick={() => onCropChange(undefined)}>
              {t('edit.chipCrop')}
              <CloseIcon />
            </button>
          )}
          {mode === 'single' && regionCount > 0 && (
            <button type="button" className="chip" onClick={() => onMosaicChange(undefined)}>
              {t('edit.chipMosaic', { n: regionCount })}
              <CloseIcon />
            </button>
          )}
          {rendering && <span className="rendering-hint">{t('edit.rendering')}</span>}
          {renderError && (
            <span className="rendering-hint render-error" title={renderError}>
              {renderError}
            </span>
          )}
          <span className="canvas-meta" title={meta}>
            {meta}
          </span>
        </div>
      </div>
      {tool === 'compare' ? (
        <CompareView
          hasFile={file !== null}
          source={shownSource.picture}
          sourceFailed={source.failed}
          after={after}
          split={split}
          onSplit={setSplit}
          noChange={isNoChange(options, edit)}
          onChooseFiles={onChooseFiles}
        />
      ) : (
        <SingleStage
          file={file}
          edit={edit}
          tool={tool}
          onWatermarkChange={props.onWatermarkChange}
          live={live}
          source={shownSource.picture}
          sourceFailed={source.failed}
          logoUrl={logoUrl}
          cropRatio={cropRatio}
          cropOnShown={cropOnShown}
          regionsOnShown={regionsOnShown}
          onSelection={onSelection}
        />
      )}
      {mode === 'single' && <p className="preview-hint">{t('single.hint')}</p>}
    </div>
  );
}
