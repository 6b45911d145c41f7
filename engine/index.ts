// The engine's public face for the workbench.
export * from './records';
export type { ProgressCallback, WorkerRequest, WorkerResponse } from './protocol';
export { decodeImage, createCanvas, getContext2d, isOffscreenCanvas, encodeCanvas, encodeOutput } from './canvas';
export type { Canvas, Context2d } from './canvas';
export { cropToPixels, composeCrop, rotatedBounds, resizeTarget, fitLongEdge } from './geometry';
export { processImage, applyCrop, rotateAndFlip } from './pipeline';
export { runBatch, canUseWorkers, poolSize, optionsForIndex, runSequential, runPool, createWorker, runInWorker } from './runner';
export type { OptionsInput } from './runner';
export { applyPixelEffects, isIdentityAdjust } from './stages/effects';
export { drawWatermark, tileGrid } from './stages/watermark';
export type { TilePosition } from './stages/watermark';
export { MAX_NAME_LENGTH, replaceExtension, splitFileName, applyRename, sanitizeFileName } from './naming';
export { buildIco, writeIco } from './ico';
export { stitchImages, layoutStitch } from './stitch';
export type { StitchLayout, StitchPlacement } from './stitch';
export { isHeicFile, convertHeicToPng } from './heic';
