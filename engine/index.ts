// The engine's public face for the workbench.
export * from './records';
export type { ProgressCallback, WorkerRequest, WorkerResponse } from './protocol';
export { decodeImage, createCanvas, getContext2d, isOffscreenCanvas, encodeCanvas, encodeOutput } from './canvas';
export type { Canvas, Context2d } from './canvas';
export { cropToPixels, composeCrop, rotatedBounds, resizeTarget, fitLongEdge } from './geometry';
export { processImage, applyCrop, rotateAndFlip } from './pipeline';
export { runBatch, canUseWorkers, poolSize, optionsForIndex, runSequential, runPool, createWorker, runInWorker } from './runner';
